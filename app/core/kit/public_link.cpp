#include "core/kit/public_link.h"

#include "core/channel/session_channel.h"
#include "core/kit/snack_bar_host.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace korvath {

using namespace Qt::StringLiterals;

QCoro::Task<> openPublicLink(QWidget *context, QString address)
{
    QPointer<QWidget> guard(context);
    // Read leniently, as a browser would: an address with a blank or a capital scheme is still
    // an address. What goes on is its normalised, fully encoded form (ASCII only, no control
    // characters), which the host accepts as it is.
    const QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme() != u"https"_s || !url.userInfo().isEmpty())
        co_return;
    address = url.toString(QUrl::FullyEncoded);
    bool opened = false;
    try {
        const QString method = u"openLink"_s;
        const QVariant argument(address);
        co_await sessionChannel().invokeMethod(method, argument);
        opened = true;
    } catch (...) {
        // Any failure of the host: hand the address over through the clipboard instead.
    }
    if (opened)
        co_return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(address);
    if (!guard)
        co_return;
    // Over the window the reader is in: a dialog's link says it in the dialog.
    if (SnackBarHost *host = SnackBarHost::over(guard))
        host->showMessage(u"پیوند کپی شد؛ آن را در مرورگر باز کنید."_s);
}

} // namespace korvath

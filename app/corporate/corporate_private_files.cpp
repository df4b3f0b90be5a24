#include "corporate/corporate_private_files.h"

#include "core/channel/session_channel.h"
#include "core/kit/host_services.h"
#include "core/net/portal_failure.h"

#include <QCoroFuture>
#include <QtConcurrent>

#include <variant>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// A checked file, or the text of the check that refused it (a PortalFailure does not cross
// threads by itself).
using PrivateFileCheck = std::variant<std::optional<CorporatePickedFile>, QString>;

PrivateFileCheck privateFileChecked(const QVariant &reply, bool imageOnly)
{
    try {
        return corporateFileFromReply(reply, imageOnly);
    } catch (const PortalFailure &failure) {
        return failure.userMessage();
    }
}

} // namespace

QCoro::Task<std::optional<CorporatePickedFile>> pickCorporateFile(bool imageOnly)
{
    const QVariant reply = co_await sessionChannel().invokeMethod(imageOnly ? u"pickImage"_s : u"pickDocument"_s);
    // Reading up to 8 MiB and decoding a picture whole take longer than a frame: off the UI thread.
    const PrivateFileCheck checked = co_await QtConcurrent::run(privateFileChecked, reply, imageOnly);
    if (const QString *refusal = std::get_if<QString>(&checked))
        throw PortalFailure(*refusal);
    co_return std::get<std::optional<CorporatePickedFile>>(checked);
}

QCoro::Task<bool> saveCorporateFile(QByteArray bytes, QString id, QString mimeType)
{
    const std::optional<QString> name = corporateSaveName(bytes.size(), id, mimeType);
    if (!name)
        throw PortalFailure(u"فایل دریافتی معتبر نیست."_s);
    co_return co_await saveFileThroughHost(std::move(bytes), *name, std::move(mimeType));
}

} // namespace korvath

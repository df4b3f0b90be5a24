#include "core/kit/unavailable_page.h"

#include "core/kit/portal_notice.h"
#include "core/kit/vesk_surface.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace korvath {

const QString &UnavailablePage::text()
{
    static const QString message = u"این بخش در این نسخه در دسترس نیست."_s;
    return message;
}

UnavailablePage::UnavailablePage(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 24, 16, 24);
    layout->addWidget(new PortalNotice(u"round/info"_s, text()));
    layout->addStretch();
}

} // namespace korvath

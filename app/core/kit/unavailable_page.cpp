/*
 * Builds a page with one fixed notice in a standard frame, and decides at each show whether the
 * frame's app bar is needed.
 */
#include "core/kit/unavailable_page.h"

#include "core/kit/page_navigator.h"
#include "core/kit/portal_notice.h"
#include "core/kit/portal_page_app_bar.h"
#include "core/kit/portal_page_chrome.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace korvath {

const QString &UnavailablePage::text()
{
    static const QString message = u"این بخش در این نسخه در دسترس نیست."_s;
    return message;
}

UnavailablePage::UnavailablePage(QWidget *parent) : UnavailablePage(u"کوروات"_s, parent) {}

UnavailablePage::UnavailablePage(const QString &title, QWidget *parent) : QWidget(parent)
{
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 24, 16, 24);
    layout->addWidget(new PortalNotice(u"round/info"_s, text()));
    layout->addStretch();
    // Hidden until showEvent() knows where the page stands.
    m_appBar = PortalPageChrome::pageFrame(this, title, body, {.onGround = false}).bar;
    m_appBar->hide();
}

void UnavailablePage::showEvent(QShowEvent *event)
{
    const PageNavigator *navigator = PageNavigator::of(this);
    // Index 0 is the root and -1 means the page is not in the navigator's list; both keep the bar
    // hidden, as does having no navigator.
    m_appBar->setVisible(navigator && navigator->pages().indexOf(this) > 0);
    QWidget::showEvent(event);
}

} // namespace korvath

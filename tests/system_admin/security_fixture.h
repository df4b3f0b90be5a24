#pragma once

#include "admin_console/console_page.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_chrome.h"
#include "sample_api.h"
#include "test_paths.h"

#include "await_task.h"
#include "sample_fixture.h"
#include "shown_widgets.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace korvath::test {

// The stand-in serving the security administration's sample records, tokens signed so that
// its permission checks apply, scripted dialogs, and a shown navigator (460 wide) whose root
// the pages are pushed above.
struct SecurityFixture : SampleFixture
{
    explicit SecurityFixture(int height = 1600)
        : SampleFixture({.install = devserver::installSystemAdminSamples, .window = {460, height}})
    {
    }

    ~SecurityFixture() override
    {
        navigator.reset();
        window.reset();
    }

    // The navigator in a window of its own over another control, as the client holds it under
    // its shell: keys the window receives go to the widget it keeps for its focus (the window
    // itself when it keeps none), never straight to the navigator.
    QWidget *inWindow()
    {
        window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(navigator.get(), 1);
        column->addWidget(new QLineEdit);
        window->resize(navigator->size() + QSize(0, 40));
        window->show();
        return window.get();
    }

    // Signs in as a named account of the stand-in ("staff" is account 1 of its list) with
    // these permissions; the console itself needs 1078 unless 1000 is among them.
    QJsonObject signIn(const QSet<qint64> &permissions, const QString &userName = QStringLiteral("staff"))
    {
        portal->signIn(permissions);
        const QJsonObject tokens = portal->issueTokens(permissions, 3600, userName);
        portal->storedSession = PortalFixture::accountRecord(tokens);
        await(portal->client->restore());
        return tokens;
    }

    // Another account signs in while the pages stay open.
    void switchAccount(const QSet<qint64> &permissions)
    {
        const QJsonObject tokens = portal->issueTokens(permissions, 3600, QStringLiteral("other"));
        portal->storedSession = PortalFixture::accountRecord(tokens);
        await(portal->client->restore());
    }

    template<typename Page>
    Page *open(Page *page, const QString &route = QStringLiteral("/panel/security/test"))
    {
        navigator->push(page, route);
        return page;
    }

    // The navigator as the shell holds it: 460 by 740 under a floating bottom bar of `inset`.
    // As the shell lays out a 740-high window whose bottom bar covers `inset`: the content, here
    // the navigator, ends where the bar begins.
    void underTheBottomBar(int inset)
    {
        new PortalPageChrome(navigator.get(), [] {}, inset);
        navigator->resize(460, 740 - inset);
    }

    // What of a shown page, scrolled to its end, lies past the window's width or under the
    // bottom bar (empty when nothing does).
    QString layoutProblem(ConsolePage *page)
    {
        QScrollArea *scroll = page->scrollArea();
        QWidget *list = scroll->widget();
        QWidget *viewport = scroll->viewport();
        QScrollBar *bar = scroll->verticalScrollBar();
        settleLayouts();
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        if (list->minimumSizeHint().width() > viewport->width())
            return QStringLiteral("the list needs %1 of %2").arg(list->minimumSizeHint().width()).arg(viewport->width());
        int lowest = 0;
        QString lowestName;
        for (QWidget *child : list->findChildren<QWidget *>()) {
            if (!child->isVisibleTo(list) || child->width() == 0 || child->height() == 0)
                continue;
            // Only what the list itself lays out; inner views scroll their own rows.
            bool inner = false;
            for (QWidget *up = child->parentWidget(); up && up != list; up = up->parentWidget())
                inner = inner || qobject_cast<QAbstractScrollArea *>(up);
            if (inner)
                continue;
            const QRect shown(child->mapTo(viewport, QPoint(0, 0)), child->size());
            if (shown.left() < 0 || shown.right() >= viewport->width())
                return QStringLiteral("%1 \"%2\" spans %3..%4 of %5")
                    .arg(QString::fromLatin1(child->metaObject()->className()), child->objectName())
                    .arg(shown.left()).arg(shown.right()).arg(viewport->width());
            const int bottom = child->mapTo(navigator.get(), QPoint(0, child->height())).y();
            if (bottom > lowest) {
                lowest = bottom;
                lowestName = QString::fromLatin1(child->metaObject()->className());
            }
        }
        if (lowest > navigator->height())
            return QStringLiteral("%1 ends at %2, the bar starts at %3").arg(lowestName).arg(lowest).arg(navigator->height());
        return {};
    }

    static QString api(const QString &action) { return PortalFixture::api(action); }
    int count(const QString &action) { return server().requestCount(api(action)); }
    // The raw body of the last request to an action.
    QByteArray lastBody(const QString &action) { return server().requestsTo(api(action)).last().body; }
    QJsonObject lastJson(const QString &action) { return server().requestsTo(api(action)).last().jsonBody(); }

    std::unique_ptr<QWidget> window;
};

} // namespace korvath::test

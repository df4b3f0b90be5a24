#pragma once

#include "admin_console/admin_sheet.h"
#include "admin_console/content_fields.h"
#include "admin_console/content_input.h"
#include "core/kit/form_text_field.h"
#include "core/kit/solar_date_field.h"
#include "core/channel/method_channel.h"
#include "corporate/admin_governance.h"
#include "corporate_fixture.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMutexLocker>
#include <QSet>
#include <QStringList>
#include <QTest>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace korvath::test {

// The action that hands out a write's one-time token.
inline const QString challengeAction = QStringLiteral("Corporate/Challenge");

// A register by its route's last segment; a name no register has ends the test program.
inline const GovernanceSection &registerOf(const QString &segment)
{
    const GovernanceSection *section = governanceSectionOfKey(segment);
    if (!section)
        qFatal("no register %s", qPrintable(segment));
    return *section;
}

// The body that asks for an action token.
inline OrderedJson tokenRequest(const QString &action, const QString &requestId)
{
    OrderedJson body = OrderedJson::object();
    body["action"] = action.toStdString();
    body["requestId"] = requestId.toStdString();
    return body;
}

// The save of a new board term under requestId, which is also its id, with the given token.
inline OrderedJson newTermSave(const QString &requestId, const QString &token, const QString &title)
{
    OrderedJson record = OrderedJson::object();
    record["id"] = requestId.toStdString();
    record["version"] = "";
    record["requestId"] = requestId.toStdString();
    record["altchaToken"] = token.toStdString();
    record["editConfirmed"] = false;
    record["data"] = {{"title", title.toStdString()}, {"startsOn", "2025-03-21"}};
    OrderedJson body = OrderedJson::object();
    body["record"] = std::move(record);
    return body;
}

// What the corporate test classes share, as a second base after QObject: the fixture of the
// running test (the class's own init makes it and its cleanup drops it; nothing here is a slot,
// so nothing here runs as a test) and the steps the tests take on it.
class CorporateTestCase
{
protected:
    std::unique_ptr<CorporateFixture> m_corporate;
    QVariantMap m_saved; // what the host was last asked to save

    CorporateFixture &fixture() const { return *m_corporate; }
    PortalClient *client() const { return m_corporate->client(); }
    ScriptedDialogs &dialogs() const { return *m_corporate->dialogs; }

    // Signs a staff member in (1078) who holds these permissions as well.
    void signIn(const QSet<qint64> &permissions = {}) const
    {
        m_corporate->portal->signIn(QSet<qint64>{1078} + permissions);
    }

    template<typename Page>
    Page *push(Page *page) const
    {
        m_corporate->navigator->push(page);
        return page;
    }

    // Pushes a page and waits (10 s at most) until its load ended and, if given, ready holds;
    // false, with a warning, when that did not come.
    template<typename Page>
    bool pushLoaded(Page *page, const std::function<bool()> &ready = {}) const
    {
        push(page);
        const bool loaded = waitUntil([page, &ready] { return !page->isLoading() && (!ready || ready()); });
        if (!loaded)
            qWarning("%s did not load", page->metaObject()->className());
        return loaded;
    }

    // A page made with the client alone (a register's list), pushed and loaded.
    template<typename Page>
    Page *openLoaded() const
    {
        auto *page = new Page(client());
        pushLoaded(page);
        return page;
    }

    // A record of the stand-in's store as it is now; empty, with a warning, when it has none.
    QJsonObject stored(const QString &key, const QJsonValue &id) const
    {
        QMutexLocker lock(&fixture().store().mutex());
        const QJsonObject *record = fixture().store().record(key, id);
        if (!record)
            qWarning("no stored record %s", qPrintable(id.toVariant().toString()));
        return record ? *record : QJsonObject();
    }

    QList<devserver::RecordedRequest> requestsTo(const QString &action) const { return fixture().requestsTo(action); }

    // The body of the last request that reached an action, member order kept; null before any.
    OrderedJson lastBody(const QString &action) const
    {
        const QList<devserver::RecordedRequest> sent = requestsTo(action);
        return sent.isEmpty() ? OrderedJson() : CorporateFixture::orderedBody(sent.last());
    }

    // Answers the host's "saveFile" as it would after its dialog; m_saved keeps what it was asked.
    void hostSaves(const QVariant &answer)
    {
        m_saved.clear();
        m_corporate->portal->hostMethods.insert(QStringLiteral("saveFile"), [this, answer](const MethodCall &call, const MethodResult &result) {
            m_saved = call.arguments.toMap();
            result.success(answer);
        });
    }

    // The sheet the application's own dialogs show over the window, once shown.
    static AdminSheet *shownSheet()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *found = qobject_cast<AdminSheet *>(widget); found && found->isVisible())
                return found;
        }
        return nullptr;
    }

    // The captions of the buttons of that name inside a widget, in order.
    static QStringList buttonTexts(QWidget *within, const QString &name)
    {
        QStringList texts;
        for (QAbstractButton *button : within->findChildren<QAbstractButton *>(name))
            texts.append(button->text());
        return texts;
    }

    // Types into a field as a user would: its date field, else its text field.
    static void type(ContentFields *form, const QString &key, const QString &text)
    {
        ContentInput *input = form->input(key);
        QVERIFY2(input, qPrintable(key));
        if (input->dateField())
            input->dateField()->setText(text);
        else if (input->textField())
            input->textField()->setText(text);
        else
            QFAIL(qPrintable(QStringLiteral("no text input for ") + key));
    }
};

} // namespace korvath::test

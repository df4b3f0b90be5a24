// The shareholders' area against the stand-in: the holdings tab and its cards, the menu and the
// pages it opens, the published records with their rows, details and photos, the media
// statistics, and the private message form with its request id.
#include "core/kit/card_surface.h"
#include "core/kit/account_boundary.h"
#include "core/kit/data_section.h"
#include "core/kit/fitted_photo.h"
#include "core/kit/form_text_field.h"
#include "core/kit/icon_view.h"
#include "core/kit/theme.h"
#include "core/kit/news_pagination.h"
#include "core/kit/portal_notice.h"
#include "core/kit/portal_page_app_bar.h"
#include "core/kit/request_state.h"
#include "core/kit/switch_button.h"
#include "core/kit/text_block.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/net/portal_session.h"
#include "corporate/members/asset_photo_bytes.h"
#include "corporate/members/corporate_media.h"
#include "corporate/members/corporate_pages.h"
#include "corporate/members/holdings_page.h"
#include "corporate/members/members_endpoints.h"
#include "corporate/members/shareholder_message.h"
#include "corporate/members/shareholding_identity.h"

#include "corporate/corporate_fixture.h"
#include "sample_pictures.h"
#include "test_main.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::devserver::DevReply;
using korvath::test::CorporateFixture;
using korvath::test::PortalFixture;

namespace {

const QString sendPath = u"Shareholder/SendShareholderMessage"_s;
const QString resendSentence = u" برای بررسی ارسال، همین پیام را دوباره بفرستید."_s;
const QRegularExpression requestIdForm(u"\\A[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\z"_s);

// Every shown text of a widget, in creation order.
QStringList textsOf(const QWidget *widget)
{
    QStringList texts;
    for (const TextBlock *block : widget->findChildren<TextBlock *>()) {
        if (block->isVisibleTo(widget))
            texts.append(block->text());
    }
    return texts;
}

QJsonObject parsed(const QString &json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

QString dataUrl(const char *format, const QString &type, QSize size = QSize(40, 30), int quality = -1)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return u"data:"_s + type + u";base64,"_s + QString::fromLatin1(bytes.toBase64());
}

} // namespace

class ShareholderAreaTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CorporateFixture> m_corporate;
    QString m_sid;

    CorporateFixture &fixture() { return *m_corporate; }
    PortalClient *client() { return m_corporate->client(); }
    devserver::DevServer &server() { return m_corporate->server(); }

    // Signs in as the stand-in's shareholder "demo"; renewals keep the session id unless told.
    void signInShareholder(qint64 expiresInSeconds = 3600)
    {
        PortalFixture &portal = *m_corporate->portal;
        const QJsonObject issued = portal.issueTokens({}, expiresInSeconds, u"demo"_s);
        m_sid = portal.signer->verify(issued.value(u"accessToken"_s).toString())->sid;
        server().reply("GET", PortalFixture::api(u"Authentication/GetProfile"_s),
                       DevReply::json(QJsonObject{{u"userName"_s, u"demo"_s},
                                                  {u"displayName"_s, u"کاربر نمونه"_s},
                                                  {u"isShareholder"_s, true}}));
        server().reply("GET", PortalFixture::api(u"UserSettings/GetMine"_s),
                       DevReply::json(QJsonObject{{u"theme"_s, u"system"_s}, {u"revision"_s, 1}, {u"biometricLoginEnabled"_s, false}}));
        portal.storedSession = PortalFixture::accountRecord(issued);
        test::await(client()->restore());
        QVERIFY(client()->signedIn() && client()->profile());
        const devserver::DevTokens *signer = portal.signer;
        const QString sid = m_sid;
        server().route("POST", PortalFixture::api(u"Authentication/RefreshToken"_s), [signer, sid](const devserver::RecordedRequest &) {
            // Far enough ahead of the test's clock, which the renewal moved near the old end.
            const QDateTime expires = QDateTime::currentDateTimeUtc().addSecs(7200);
            return DevReply::json(QJsonObject{{u"accessToken"_s, signer->issue({u"demo"_s, sid, {}, expires})},
                                              {u"refreshToken"_s, u"refresh-renewed"_s},
                                              {u"expiresAt"_s, expires.toSecsSinceEpoch()}});
        });
    }

    // Moves time near the session's end and lets a signed-in read renew it.
    void renewSession()
    {
        const auto before = client()->currentSession();
        m_corporate->portal->clock.advance(std::chrono::seconds(3600 - 20));
        test::await(client()->refreshProfile());
        QVERIFY(client()->currentSession() != before);
        QCOMPARE(client()->currentSession()->ownerKey(), before->ownerKey());
    }

    QWidget *pushed(QWidget *page)
    {
        m_corporate->navigator->push(page);
        return page;
    }

    // The content of the boundary of a pushed member page.
    template<typename T>
    T *contentOf(QWidget *page)
    {
        auto *boundary = page->findChild<AccountBoundary *>();
        return boundary ? qobject_cast<T *>(boundary->content()) : nullptr;
    }

    CorporatePage *openKind(int kind)
    {
        auto *page = new CorporatePage(client(), kind);
        pushed(page);
        return page;
    }

    static bool loaded(DataSection *section)
    {
        return test::waitUntil([section] { return section->phase() != DataSection::Phase::Waiting; })
            && section->phase() == DataSection::Phase::Loaded;
    }

    QList<devserver::RecordedRequest> sends() { return fixture().requestsTo(sendPath); }

    int inboxCount(const QString &subject)
    {
        QMutexLocker lock(&fixture().store().mutex());
        int count = 0;
        for (const QJsonObject &message : fixture().store().records(u"messages"_s))
            count += message.value(u"subject"_s).toString() == subject ? 1 : 0;
        return count;
    }

    ShareholderMessage *openMessageForm()
    {
        auto *holdings = new HoldingsPage(client());
        pushed(holdings);
        if (!test::waitUntil([holdings] { return holdings->menu() != nullptr; }))
            return nullptr;
        holdings->menu()->messageButton()->click();
        QWidget *top = m_corporate->navigator->top();
        auto *bar = top->findChild<PortalPageAppBar *>();
        if (!bar || qobject_cast<TextBlock *>(bar->titleWidget())->text() != u"پیام خصوصی سهامدار"_s)
            return nullptr;
        return contentOf<ShareholderMessage>(top);
    }

    static void type(ShareholderMessage *form, const QString &subject, const QString &body)
    {
        form->subjectField()->setText(subject);
        form->bodyField()->setText(body);
    }

    static bool sent(ShareholderMessage *form)
    {
        QSignalSpy finished(form, &ShareholderMessage::sendFinished);
        form->send();
        return finished.count() == 1 || finished.wait(test::waitCapMs);
    }

private Q_SLOTS:
    void init()
    {
        m_corporate = std::make_unique<CorporateFixture>();
        signInShareholder();
    }

    void cleanup() { m_corporate.reset(); }

    // ---- shareholding cards --------------------------------------------------------------

    void cards_data()
    {
        QTest::addColumn<QString>("holding");
        QTest::addColumn<QString>("shares");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("handle");
        QTest::addColumn<bool>("divider");
        QTest::newRow("no shares, no contact") << R"({"fullName":"الف"})" << u"۰"_s << QString() << QString() << false;
        QTest::newRow("grouped shares") << R"({"shares":1200000})" << u"۱,۲۰۰,۰۰۰"_s << QString() << QString() << false;
        QTest::newRow("handle gets an at sign") << R"({"telegramHandle":" x "})" << u"۰"_s << QString() << u"@x"_s << true;
        QTest::newRow("at sign kept") << R"({"telegramHandle":"@x"})" << u"۰"_s << QString() << u"@x"_s << true;
        QTest::newRow("spaces: no handle") << R"({"telegramHandle":"   "})" << u"۰"_s << QString() << QString() << false;
        QTest::newRow("e-mail only") << R"({"email":"a@b.example","shares":5})" << u"۵"_s << u"a@b.example"_s << QString() << true;
        QTest::newRow("e-mail of spaces") << R"({"email":"  "})" << u"۰"_s << QString() << QString() << false;
        QTest::newRow("name not text") << R"({"fullName":7,"shares":0})" << u"۰"_s << QString() << QString() << false;
    }

    void cards()
    {
        QFETCH(QString, holding);
        QFETCH(QString, shares);
        QFETCH(QString, email);
        QFETCH(QString, handle);
        QFETCH(bool, divider);
        const QJsonObject record = parsed(holding);
        ShareholdingIdentity card(record);
        QCOMPARE(card.fullName(), record.value(u"fullName"_s).toString());
        QCOMPARE(card.shares(), shares);
        QCOMPARE(card.email(), email);
        QCOMPARE(card.handle(), handle);
        QCOMPARE(card.hasDivider(), divider);
    }

    void contactRowsReadRightToLeft_data()
    {
        QTest::addColumn<QString>("holding");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("icon");
        QTest::newRow("e-mail") << R"({"email":"a@b.example"})" << u"ایمیل"_s << u"a@b.example"_s
                                << u"round/alternate_email"_s;
        QTest::newRow("handle") << R"({"telegramHandle":"korvath_fan"})" << u"تلگرام"_s << u"@korvath_fan"_s
                                << u"round/send"_s;
        QTest::newRow("e-mail on two lines")
            << R"({"email":"a.very.long.shareholder.mailbox.name.that.wraps@members.korvath.example"})" << u"ایمیل"_s
            << u"a.very.long.shareholder.mailbox.name.that.wraps@members.korvath.example"_s << u"round/alternate_email"_s;
    }

    // A contact row reads from the start like the card: the icon on the right, its caption
    // beside it on the value's (first) line, then the value, which keeps its own left-to-right
    // order.
    void contactRowsReadRightToLeft()
    {
        QFETCH(QString, holding);
        QFETCH(QString, caption);
        QFETCH(QString, value);
        QFETCH(QString, icon);
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        auto *column = new QVBoxLayout(&window);
        auto *card = new ShareholdingIdentity(parsed(holding));
        column->addWidget(card);
        column->addStretch();
        window.resize(460, 740);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, test::waitCapMs));

        TextBlock *valueBlock = nullptr;
        TextBlock *captionBlock = nullptr;
        for (TextBlock *block : card->findChildren<TextBlock *>()) {
            if (block->text() == value)
                valueBlock = block;
            else if (block->text() == caption)
                captionBlock = block;
        }
        IconView *iconView = nullptr;
        for (IconView *view : card->findChildren<IconView *>()) {
            if (view->iconName() == icon)
                iconView = view;
        }
        QVERIFY(valueBlock && captionBlock && iconView);
        auto on = [card](const QWidget *widget) { return QRect(widget->mapTo(card, QPoint(0, 0)), widget->size()); };
        const QRect shown = on(valueBlock);
        const QRect said = on(captionBlock);
        const QRect drawn = on(iconView);
        const QRect content = card->layout()->contentsRect();

        // Icon at the start (right) edge, then the caption, then the value right after it.
        QVERIFY2(content.right() - drawn.right() <= 1, qPrintable(u"icon ends at %1 of %2"_s.arg(drawn.right()).arg(content.right())));
        QVERIFY(said.right() < drawn.left());
        QVERIFY(shown.right() < said.left());
        QVERIFY2(said.left() - shown.right() <= 12, qPrintable(u"%1 px between caption and value"_s.arg(said.left() - shown.right())));
        QCOMPARE(valueBlock->textDirection(), Qt::LeftToRight);

        // The caption and the icon are centred on the value's first line.
        const qreal line = valueBlock->textStyle().lineSpacing();
        const qreal middle = shown.top() + line / 2;
        auto centre = [](const QRect &rect) { return rect.top() + rect.height() / 2.0; };
        QVERIFY2(qAbs(centre(said) - middle) <= 1,
                 qPrintable(u"caption centre %1, value line centre %2"_s.arg(centre(said)).arg(middle)));
        QVERIFY2(qAbs(centre(drawn) - middle) <= 1,
                 qPrintable(u"icon centre %1, value line centre %2"_s.arg(centre(drawn)).arg(middle)));
        if (value.size() > 60)
            QVERIFY(shown.height() > 1.5 * line);
    }

    void holdingsListTheCardsAndTheWholeMenu_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("empty") << u"[]"_s << QStringList();
        QTest::newRow("two in reply order") << uR"([{"fullName":"دوم","shares":2},{"fullName":"اول"}])"_s
                                            << QStringList{u"دوم"_s, u"اول"_s};
    }

    void holdingsListTheCardsAndTheWholeMenu()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, names);
        server().reply("GET", PortalFixture::api(u"Shareholder/Mine"_s),
                       DevReply::json(QJsonDocument::fromJson(reply.toUtf8()).array()));
        auto *page = new HoldingsPage(client());
        pushed(page);
        KORVATH_TRY_VERIFY(page->menu());
        QStringList shown;
        for (ShareholdingIdentity *card : page->cards())
            shown.append(card->fullName());
        QCOMPARE(shown, names);
        QCOMPARE(page->emptyNotice() != nullptr, names.isEmpty());
        if (names.isEmpty()) {
            QVERIFY(textsOf(page->emptyNotice()).contains(u"پروندهٔ سهامداری پیدا نشد"_s));
            QVERIFY(textsOf(page->emptyNotice())
                        .contains(u"اطلاعات سهام برای این حساب ثبت نشده است. گزارش‌ها و امکانات قابل دسترس در ادامهٔ صفحه هستند."_s));
        }
        const QStringList titles{u"مسئولان فعلی شرکت"_s,        u"کارنامه‌های دوره"_s,   u"درآمد، هزینه و تأمین مالی"_s,
                                 u"دریافت‌ها و پرداخت‌ها"_s,      u"همکاری‌ها و حقوق پایه"_s, u"بودجه و پیش‌بینی"_s,
                                 u"پروژه‌ها"_s,                  u"اموال شرکت"_s,        u"گزارش جلسات"_s,
                                 u"مصوبات و پیگیری"_s,          u"انتخابات و منتخبین"_s, u"دوره‌های هیئت‌مدیره"_s,
                                 u"عملکرد رسانه"_s};
        const QList<int> kinds{2, 15, 9, 10, 12, 13, 11, 18, 4, 5, 3, 1, 16};
        QStringList tileTitles;
        QList<int> tileKinds;
        for (QAbstractButton *tile : page->menu()->tileButtons()) {
            tileTitles.append(tile->accessibleName());
            tileKinds.append(tile->property("kind").toInt());
        }
        QCOMPARE(tileTitles, titles);
        QCOMPARE(tileKinds, kinds);
        QCOMPARE(page->menu()->messageButton()->text(), u"ارسال پیام خصوصی"_s);
    }

    void standInServesTheDemoHoldings()
    {
        auto *page = new HoldingsPage(client());
        pushed(page);
        KORVATH_TRY_VERIFY(page->menu());
        QCOMPARE(page->cards().size(), 2);
        QCOMPARE(page->cards().at(0)->shares(), u"۱,۲۰۰,۰۰۰"_s);
        QCOMPARE(page->cards().at(0)->handle(), u"@korvath_demo"_s);
        QCOMPARE(page->cards().at(1)->handle(), QString());
        QVERIFY(page->cards().at(1)->hasDivider());
    }

    void failedFirstLoadRetriesWithTheOneRowPlaceholder_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("server error") << 500 << u"پاسخ سرور در دسترس نیست؛ دوباره تلاش کنید."_s;
        QTest::newRow("not a list") << 0 << RequestState::generalFailureText();
    }

    void failedFirstLoadRetriesWithTheOneRowPlaceholder()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        const QString mine = PortalFixture::api(u"Shareholder/Mine"_s);
        server().replyOnce("GET", mine, status ? DevReply::empty(status) : DevReply::json(QJsonObject{{u"a"_s, 1}}));
        auto *page = new HoldingsPage(client());
        QVERIFY(page->requestState()->isLoading());
        QVERIFY(page->requestState()->isExpanded());
        pushed(page);
        KORVATH_TRY_VERIFY(page->loadedOnce());
        QVERIFY(page->requestState() && !page->requestState()->isLoading());
        QCOMPARE(page->requestState()->message(), message);
        QVERIFY(!page->menu());

        server().replyOnce("GET", mine, DevReply::json(QJsonArray()).withGate(u"mine"_s));
        page->requestState()->retryButton()->click();
        QVERIFY(page->requestState()->isLoading());
        QVERIFY(!page->requestState()->isExpanded());
        KORVATH_TRY_COMPARE(fixture().requestsTo(u"Shareholder/Mine"_s).size(), 2);
        QVERIFY(page->requestState()->isLoading());
        server().releaseGate(u"mine"_s);
        KORVATH_TRY_VERIFY(page->menu());
        QCOMPARE(fixture().requestsTo(u"Shareholder/Mine"_s).size(), 2);
    }

    // ---- record pages ----------------------------------------------------------------------

    void pageCount_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("pages"); // 0: no row
        QTest::newRow("page 1, nothing more") << 2 << 1 << uR"({"items":[]})"_s << 0;
        QTest::newRow("page 1, more") << 2 << 1 << uR"({"hasMore":true})"_s << 2;
        QTest::newRow("page 5, more") << 4 << 5 << uR"({"hasMore":true})"_s << 6;
        QTest::newRow("page 5, last") << 4 << 5 << uR"({"hasMore":false})"_s << 5;
        QTest::newRow("more as text") << 4 << 1 << uR"({"hasMore":"true"})"_s << 0;
        QTest::newRow("assets, 30") << 18 << 1 << uR"({"totalCount":30})"_s << 3;
        QTest::newRow("assets, 12") << 18 << 1 << uR"({"totalCount":12})"_s << 0;
        QTest::newRow("assets, 0 on page 2") << 18 << 2 << uR"({"totalCount":0})"_s << 2;
        QTest::newRow("assets, no total") << 18 << 1 << uR"({"hasMore":true})"_s << 1;
        QTest::newRow("assets, huge total") << 18 << 1 << uR"({"totalCount":1e300})"_s << 99999;
        QTest::newRow("other kind ignores the total") << 5 << 1 << uR"({"totalCount":30})"_s << 0;
    }

    void pageCount()
    {
        QFETCH(int, kind);
        QFETCH(int, page);
        QFETCH(QString, reply);
        QFETCH(int, pages);
        QCOMPARE(memberPageCount(kind, page, parsed(reply)).value_or(0), pages);
    }

    void emptyFirstPageShowsTheNoticeAndNoRow_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("empty");
        QTest::newRow("kind 5") << 5 << uR"({"items":[],"hasMore":false})"_s << true;
        QTest::newRow("kind 16 without trend") << 16 << uR"({"items":[],"mediaTrend":[]})"_s << true;
        QTest::newRow("kind 5 with trend") << 5 << uR"({"mediaTrend":[{"channel":8,"month":"1403/1"}]})"_s << true;
        QTest::newRow("kind 16 with trend") << 16 << uR"({"mediaTrend":[{"channel":8,"month":"1403/1"}]})"_s << false;
    }

    void emptyFirstPageShowsTheNoticeAndNoRow()
    {
        QFETCH(int, kind);
        QFETCH(QString, reply);
        QFETCH(bool, empty);
        server().reply("GET", PortalFixture::api(u"CorporateMember/Page"_s), DevReply::json(parsed(reply)));
        CorporatePage *page = openKind(kind);
        QVERIFY(loaded(page->section()));
        QCOMPARE(page->section()->current()->findChild<PortalNotice *>() != nullptr, empty);
        QCOMPARE(page->section()->current()->findChild<CorporateMedia *>() != nullptr, !empty);
        QVERIFY(!page->pagination());
        const auto request = fixture().requestsTo(u"CorporateMember/Page"_s).last();
        QCOMPARE(request.query.queryItemValue(u"kind"_s), QString::number(kind));
        QCOMPARE(request.query.queryItemValue(u"page"_s), u"1"_s);
        QCOMPARE(request.query.queryItemValue(u"onlyCurrent"_s), u"true"_s);
    }

    void pagesAndTheSwitchReloadThroughTheKey()
    {
        CorporatePage *page = openKind(2);
        QVERIFY(loaded(page->section()));
        // Nine current of fourteen, ten a page: one page.
        QCOMPARE(page->section()->current()->findChildren<QWidget *>(u"recordCard"_s).size(), 9);
        page->setOnlyCurrent(false);
        QVERIFY(loaded(page->section()));
        QVERIFY(page->pagination());
        QCOMPARE(page->pagination()->totalPages(), 2);
        page->pagination()->pageRequested(2);
        KORVATH_TRY_COMPARE(page->page(), 2);
        QVERIFY(loaded(page->section()));
        QCOMPARE(page->section()->current()->findChildren<QWidget *>(u"recordCard"_s).size(), 4);
        page->setPage(3);
        QVERIFY(loaded(page->section()));

        // Turning the switch (here: on, then off) goes back to page 1 with the flag sent.
        page->onlyCurrentSwitch()->click();
        QVERIFY(page->onlyCurrent());
        QCOMPARE(page->page(), 1);
        page->setPage(3);
        QVERIFY(loaded(page->section()));
        page->onlyCurrentSwitch()->click();
        QCOMPARE(page->page(), 1);
        QVERIFY(loaded(page->section()));
        const auto last = fixture().requestsTo(u"CorporateMember/Page"_s).last();
        QCOMPARE(last.query.queryItemValue(u"page"_s), u"1"_s);
        QCOMPARE(last.query.queryItemValue(u"onlyCurrent"_s), u"false"_s);
    }

    void assetsPageByTheTotal()
    {
        CorporatePage *page = openKind(18);
        QVERIFY(loaded(page->section()));
        QVERIFY(page->pagination());
        QCOMPARE(page->pagination()->totalPages(), 2);
        const auto request = fixture().requestsTo(u"CorporateMember/Assets"_s).last();
        QCOMPARE(request.query.queryItemValue(u"page"_s), u"1"_s);
        QVERIFY(!request.query.hasQueryItem(u"kind"_s));
        const QList<QWidget *> cards = page->section()->current()->findChildren<QWidget *>(u"recordCard"_s);
        QCOMPARE(cards.size(), 12);
        // An identifier: Persian digits, no grouping.
        QVERIFY(textsOf(cards.first()).contains(u"۱۲۳۴۵۶۱"_s));
    }

    void fieldValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("amount as number") << u"amount"_s << QJsonValue(2500000) << u"۲,۵۰۰,۰۰۰"_s;
        QTest::newRow("amount as digits") << u"amount"_s << QJsonValue(u"2500000"_s) << u"۲,۵۰۰,۰۰۰"_s;
        QTest::newRow("digits with a line break") << u"amount"_s << QJsonValue(u"1250\n"_s) << u"1250\n"_s;
        QTest::newRow("decimal as text") << u"amount"_s << QJsonValue(u"12.5"_s) << u"12.5"_s;
        QTest::newRow("decimal as number") << u"amount"_s << QJsonValue(1234.5) << u"۱,۲۳۴.۵"_s;
        QTest::newRow("words") << u"summary"_s << QJsonValue(u"گزارش سالانه"_s) << u"گزارش سالانه"_s;
        // Titles and names read as the record's heading: Persian digits, a code keeps its own.
        QTest::newRow("election title") << u"sourceTitle"_s << QJsonValue(u"انتخابات سالانه 1401"_s)
                                        << u"انتخابات سالانه ۱۴۰۱"_s;
        QTest::newRow("name with a number") << u"name"_s << QJsonValue(u"ماه 3"_s) << u"ماه ۳"_s;
        QTest::newRow("name that is code") << u"name"_s << QJsonValue(u"Q3-1401"_s) << u"Q3-1401"_s;
        QTest::newRow("ISO date") << u"date"_s << QJsonValue(u"2025-03-21"_s) << u"۱ فروردین ۱۴۰۴"_s;
        QTest::newRow("UTC instant moves to Tehran") << u"observedUtc"_s << QJsonValue(u"2025-03-20T22:00:00Z"_s)
                                                     << u"۱ فروردین ۱۴۰۴"_s;
        QTest::newRow("bad date") << u"date"_s << QJsonValue(u"2025-13-40"_s) << u"۲۰۲۵-۱۳-۴۰"_s;
        QTest::newRow("asset number") << u"assetNumber"_s << QJsonValue(u"1234567"_s) << u"۱۲۳۴۵۶۷"_s;
        QTest::newRow("asset number as number") << u"assetNumber"_s << QJsonValue(1234567) << u"۱۲۳۴۵۶۷"_s;
        QTest::newRow("boolean") << u"progress"_s << QJsonValue(true) << u"true"_s;
    }

    void fieldValues()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QString, shown);
        QCOMPARE(memberFieldValue(key, value), shown);
    }

    void rowsFollowTheTableOrder()
    {
        const QJsonObject record = parsed(
            uR"({"producedSeconds":90,"title":"x","summary":"شرح کوتاه","amount":null,"brand":"","date":"2025-03-21","id":4,"assetNumber":"007"})"_s);
        QStringList labels;
        QStringList values;
        for (const MemberFieldRow &row : recordFields(record)) {
            labels.append(row.label);
            values.append(row.value);
        }
        QCOMPARE(labels, (QStringList{u"شرح"_s, u"تاریخ"_s, u"شمارهٔ اموال"_s, u"مدت محتوای تولیدشده (ثانیه)"_s}));
        QCOMPARE(values, (QStringList{u"شرح کوتاه"_s, u"۱ فروردین ۱۴۰۴"_s, u"۰۰۷"_s, u"۹۰"_s}));
    }

    void recordCardShowsPeopleAndOpensItsDetail()
    {
        CorporatePage *page = openKind(3);
        QVERIFY(loaded(page->section()));
        QWidget *card = page->section()->current()->findChild<QWidget *>(u"recordCard"_s);
        QVERIFY(card);
        // The election's title, one way on its card and on its detail page.
        const QString electionTitle = u"انتخابات سالانه ۱۴۰۱"_s;
        QVERIFY2(textsOf(card).contains(electionTitle), qPrintable(textsOf(card).join(u" | "_s)));
        QStringList votes;
        for (TextBlock *line : card->findChildren<TextBlock *>(u"personVotes"_s))
            votes.append(line->text());
        QCOMPARE(votes, (QStringList{u"آرا: ۳۱  •  وزن آرا: ۱,۲۵۰,۰۰۰"_s, u"آرا: ۱۲  •  وزن آرا: —"_s}));
        auto *open = card->findChild<QAbstractButton *>(u"openDetail"_s);
        QVERIFY(open);
        open->click();
        QWidget *detailPage = fixture().navigator->top();
        QVERIFY(detailPage != page);
        auto *section = detailPage->findChild<DataSection *>();
        QVERIFY(section && loaded(section));
        auto *detail = section->findChild<CorporateDetail *>();
        QVERIFY(detail);
        QCOMPARE(detail->cards().size(), 3);
        QVERIFY(textsOf(detail->cards().first()).contains(electionTitle));
        QCOMPARE(detail->findChildren<QWidget *>(u"chosenOption"_s).size(), 2);
        QVERIFY(textsOf(detail->findChildren<QWidget *>(u"chosenOption"_s).first()).contains(u"انتخاب شما"_s));
        QCOMPARE(fixture().requestsTo(u"CorporateMember/Election"_s).last().query.queryItemValue(u"id"_s), u"301"_s);

        // Escape goes back to the list.
        QTest::keyClick(detailPage, Qt::Key_Escape);
        KORVATH_TRY_COMPARE(fixture().navigator->top(), static_cast<QWidget *>(page));
    }

    void detailCards_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("cards");
        QTest::addColumn<QString>("heading");
        QTest::newRow("election of two questions")
            << uR"({"election":{"sourceTitle":"انتخابات ۱۴۰۳","responseCount":4},"questions":[
                {"text":"الف","options":[{"text":"یک","chosenByCurrentUser":true,"selections":3}]},
                {"text":"ب","options":[{"text":"دو","weightedVotes":1200}]}]})"_s
            << QStringList{u"summary"_s, u"questionCard"_s, u"questionCard"_s} << u"انتخابات ۱۴۰۳"_s;
        QTest::newRow("a heading's digits read in Persian")
            << uR"({"election":{"sourceTitle":"انتخابات سالانه 1401"},"questions":[{"text":"الف","options":[]}]})"_s
            << QStringList{u"summary"_s, u"questionCard"_s} << u"انتخابات سالانه ۱۴۰۱"_s;
        QTest::newRow("report with empty payroll") << uR"({"title":"کارنامه","payroll":[],"months":[{"income":5}]})"_s
                                                   << QStringList{u"summary"_s, u"monthsCard"_s} << u"کارنامه"_s;
        QTest::newRow("nothing known") << uR"({"questions":"x","payroll":{}})"_s << QStringList{u"summary"_s}
                                       << u"اطلاعات گزارش"_s;
    }

    void detailCards()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, cards);
        QFETCH(QString, heading);
        CorporateDetail detail(parsed(reply));
        QStringList names;
        for (QWidget *card : detail.cards())
            names.append(card->objectName().isEmpty() ? u"summary"_s : card->objectName());
        QCOMPARE(names, cards);
        QVERIFY(textsOf(detail.cards().first()).contains(heading));
        // The source's own title is not repeated as a row.
        QVERIFY(!textsOf(detail.cards().first()).contains(u"عنوان انتخابات"_s));
        const QList<QWidget *> chosen = detail.findChildren<QWidget *>(u"chosenOption"_s);
        for (QWidget *option : chosen)
            QVERIFY(textsOf(option).contains(u"انتخاب شما"_s));
        // The chosen option's box is marked, and drawn unlike the others.
        detail.resize(420, 900);
        detail.layout()->activate();
        QImage chosenBox;
        QImage otherBox;
        for (CardSurface *box : detail.findChildren<CardSurface *>()) {
            if (box->objectName() != u"chosenOption"_s && box->objectName() != u"option"_s)
                continue;
            QCOMPARE(box->isHighlighted(), box->objectName() == u"chosenOption"_s);
            (box->isHighlighted() ? chosenBox : otherBox) = box->grab().toImage();
        }
        if (!chosenBox.isNull() && !otherBox.isNull()) {
            const auto edge = [](const QImage &image) { return image.pixelColor(1, image.height() / 3); };
            QVERIFY(edge(chosenBox) != edge(otherBox));
        }
    }

    void photos_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("shown");
        QTest::newRow("jpeg") << dataUrl("JPEG", u"image/jpeg"_s) << true;
        QTest::newRow("png") << dataUrl("PNG", u"image/png"_s) << true;
        QTest::newRow("webp") << dataUrl("WEBP", u"image/webp"_s) << true;
        QTest::newRow("gif refused") << dataUrl("PNG", u"image/gif"_s) << false;
        // The declared type is the one decoded: other bytes under it are not handed to their
        // own format's decoder.
        QTest::newRow("gif bytes as jpeg") << u"data:image/jpeg;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7"_s
                                           << false;
        QTest::newRow("bmp bytes as png") << dataUrl("BMP", u"image/png"_s) << false;
        QTest::newRow("png bytes as jpeg") << dataUrl("PNG", u"image/jpeg"_s) << false;
        QTest::newRow("bad base64") << u"data:image/png;base64,@@@@"_s << false;
        QTest::newRow("no comma") << u"data:image/png;base64"_s << false;
        QTest::newRow("empty bytes") << u"data:image/png;base64,"_s << false;
        QTest::newRow("not an image") << u"data:image/png;base64,aGVsbG8="_s << false;
        QTest::newRow("too long") << u"data:image/png;base64,"_s + QString(720000, u'A') << false;
        QTest::newRow("too many bytes") << u"data:image/png;base64,"_s + QString(699100, u'A') << false;
    }

    void photos()
    {
        QFETCH(QString, url);
        QFETCH(bool, shown);
        const QList<QImage> decoded = decodeMemberPhotos(QJsonArray{QJsonObject{{u"dataUrl"_s, url}}}, PhotoBox{QSizeF(460, 220)});
        QCOMPARE(decoded.size(), 1);
        QCOMPARE(!decoded.first().isNull(), shown);
    }

    // Sixteen PNG photos 75 times as tall as they are wide, under the reply cap: each decodes
    // to the 460 × 220 box it is drawn in, and the reply's budget stops decoding after four.
    void aTallReplyStaysInItsBoxAndBudget()
    {
        // Compressed hardest: sixteen fit under the cap.
        const QString tall = dataUrl("PNG", u"image/png"_s, QSize(460, 34782), 0);
        QJsonArray photos;
        for (int photo = 0; photo < 16; ++photo)
            photos.append(QJsonObject{{u"dataUrl"_s, tall}});
        QVERIFY(QJsonDocument(photos).toJson(QJsonDocument::Compact).size() < 2097152);
        CorporatePage *page = openKind(18);
        QVERIFY(loaded(page->section()));
        QWidget *assetPhotos = page->section()->current()->findChildren<QWidget *>(u"recordCard"_s).at(1)->findChild<QWidget *>(u"assetPhotos"_s);
        QVERIFY(assetPhotos);
        server().replyOnce("GET", PortalFixture::api(u"CorporateMember/AssetPhotos"_s), DevReply::json(photos));
        assetPhotos->findChild<QAbstractButton *>(u"assetPhotosToggle"_s)->click();
        auto *section = assetPhotos->findChild<DataSection *>();
        QVERIFY(section && loaded(section));
        const QList<FittedPhoto *> shown = section->current()->findChildren<FittedPhoto *>(u"memberPhoto"_s);
        QCOMPARE(shown.size(), int(PhotoBudget::replyStatedPixels / (460 * 34782)));
        for (FittedPhoto *photo : shown) {
            QCOMPARE(photo->image().deviceIndependentSize().toSize(), QSize(3, 220));
            QVERIFY(photo->height() <= 220);
        }
        QCOMPARE(section->current()->findChildren<TextBlock *>(u"brokenPhoto"_s).size(), 16 - int(shown.size()));
    }

    // The stand-in's four progressive JPEGs of 4,000 × 4,000 pixels in four components (a few
    // hundred bytes each), on the three cards with photos opened together: each would keep
    // 128 MB while it decodes, whatever size it is drawn at. Every one shows as a photo that
    // cannot be shown; a progressive photo that fits the memory still shows.
    void photosTooCostlyToDecodeAreRefused()
    {
        CorporatePage *page = openKind(18);
        QVERIFY(loaded(page->section()));
        const QList<QWidget *> cards = page->section()->current()->findChildren<QWidget *>(u"assetPhotos"_s);
        QCOMPARE(cards.size(), 3);
        for (int card = 0; card < 3; ++card)
            fixture().store().setFault(u"CorporateMember/AssetPhotos"_s, devserver::CorporateFault::ProgressivePhotos);
        for (QWidget *photos : cards)
            photos->findChild<QAbstractButton *>(u"assetPhotosToggle"_s)->click();
        for (QWidget *photos : cards) {
            auto *section = photos->findChild<DataSection *>();
            QVERIFY(section && loaded(section));
            const QList<TextBlock *> refused = section->current()->findChildren<TextBlock *>(u"brokenPhoto"_s);
            QCOMPARE(refused.size(), 4);
            QCOMPARE(refused.first()->text(), u"تصویر قابل نمایش نیست."_s);
            QVERIFY(section->current()->findChildren<QWidget *>(u"memberPhoto"_s).isEmpty());
        }
        const QString fits = u"data:image/jpeg;base64,"_s
            + QString::fromLatin1(devserver::sampleFlatJpeg(QSize(1200, 900), 3, true, -1).toBase64());
        const QList<QImage> decoded = decodeMemberPhotos(QJsonArray{QJsonObject{{u"dataUrl"_s, fits}}}, PhotoBox{QSizeF(460, 220)});
        QCOMPARE(decoded.size(), 1);
        QCOMPARE(decoded.first().size(), QSize(293, 220));
    }

    void aBrokenPhotoLeavesTheOthersShown()
    {
        CorporatePage *page = openKind(18);
        QVERIFY(loaded(page->section()));
        const QList<QWidget *> cards = page->section()->current()->findChildren<QWidget *>(u"recordCard"_s);
        // The second asset holds a GIF beside a PNG.
        QWidget *photos = cards.at(1)->findChild<QWidget *>(u"assetPhotos"_s);
        QVERIFY(photos);
        QVERIFY(!cards.at(3)->findChild<QWidget *>(u"assetPhotos"_s));
        photos->findChild<QAbstractButton *>(u"assetPhotosToggle"_s)->click();
        auto *section = photos->findChild<DataSection *>();
        QVERIFY(section && loaded(section));
        QCOMPARE(section->current()->findChildren<TextBlock *>(u"brokenPhoto"_s).size(), 1);
        QCOMPARE(section->current()->findChildren<TextBlock *>(u"brokenPhoto"_s).first()->text(), u"تصویر قابل نمایش نیست."_s);
        QCOMPARE(section->current()->findChildren<QWidget *>(u"memberPhoto"_s).size(), 1);
        // Collapsed and opened again: loaded again.
        photos->findChild<QAbstractButton *>(u"assetPhotosToggle"_s)->click();
        photos->findChild<QAbstractButton *>(u"assetPhotosToggle"_s)->click();
        QVERIFY(loaded(photos->findChild<DataSection *>()));
        QCOMPARE(fixture().requestsTo(u"CorporateMember/AssetPhotos"_s).size(), 2);
    }

    // ---- media statistics ------------------------------------------------------------------

    void changeLines_data()
    {
        QTest::addColumn<QJsonValue>("newer");
        QTest::addColumn<QJsonValue>("older");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("history");
        const QJsonValue none(QJsonValue::Undefined);
        QTest::newRow("increase") << QJsonValue(1250) << QJsonValue(1000) << u"۲۵۰ نفر افزایش"_s
                                  << u"۲۵۰ نفر افزایش نسبت به ماه قبل"_s;
        QTest::newRow("decrease as text") << QJsonValue(u"900"_s) << QJsonValue(1000) << u"۱۰۰ نفر کاهش"_s
                                          << u"۱۰۰ نفر کاهش نسبت به ماه قبل"_s;
        QTest::newRow("equal") << QJsonValue(u"0012"_s) << QJsonValue(12) << u"بدون تغییر"_s << u"بدون تغییر نسبت به ماه قبل"_s;
        QTest::newRow("first") << QJsonValue(5) << none << u"اولین آمار ثبت‌شده"_s << u"اولین آمار ثبت‌شده"_s;
        QTest::newRow("older not whole") << QJsonValue(5) << QJsonValue(u"1,000"_s) << u"اولین آمار ثبت‌شده"_s
                                         << u"اولین آمار ثبت‌شده"_s;
        QTest::newRow("separator") << QJsonValue(u"1,250"_s) << QJsonValue(1000) << u"آمار ثبت نشده است"_s
                                   << u"آمار ثبت نشده است"_s;
        QTest::newRow("line break") << QJsonValue(u"1250\n"_s) << QJsonValue(1000) << u"آمار ثبت نشده است"_s
                                    << u"آمار ثبت نشده است"_s;
        QTest::newRow("fraction") << QJsonValue(12.5) << QJsonValue(1) << u"آمار ثبت نشده است"_s << u"آمار ثبت نشده است"_s;
        QTest::newRow("forty digits") << QJsonValue(u"1000000000000000000000000000000000000001"_s)
                                      << QJsonValue(u"999999999999999999999999999999999999999"_s)
                                      << u"۲ نفر افزایش"_s << u"۲ نفر افزایش نسبت به ماه قبل"_s;
        QTest::newRow("past 64 bits") << QJsonValue(u"18446744073709551616"_s) << QJsonValue(u"0"_s)
                                      << u"۱۸,۴۴۶,۷۴۴,۰۷۳,۷۰۹,۵۵۱,۶۱۶ نفر افزایش"_s
                                      << u"۱۸,۴۴۶,۷۴۴,۰۷۳,۷۰۹,۵۵۱,۶۱۶ نفر افزایش نسبت به ماه قبل"_s;
    }

    void changeLines()
    {
        QFETCH(QJsonValue, newer);
        QFETCH(QJsonValue, older);
        QFETCH(QString, card);
        QFETCH(QString, history);
        QCOMPARE(memberCountChange(newer, older, false), card);
        QCOMPARE(memberCountChange(newer, older, true), history);
    }

    void monthsSortAsNumbers()
    {
        const QJsonArray trend{
            QJsonObject{{u"channel"_s, 8}, {u"month"_s, u"1403/12"_s}, {u"members"_s, 3}},
            QJsonObject{{u"channel"_s, 8}, {u"month"_s, u"odd"_s}, {u"members"_s, 9}},
            QJsonObject{{u"channel"_s, 8}, {u"month"_s, u"1403/9"_s}, {u"members"_s, 1}},
            QJsonObject{{u"channel"_s, 8}, {u"month"_s, u"1403/9\n"_s}, {u"members"_s, 8}},
            QJsonObject{{u"channel"_s, 8}, {u"month"_s, u"1402/11"_s}, {u"members"_s, 0}},
            QJsonObject{{u"month"_s, u"1403/1"_s}, {u"members"_s, 0}},
            QJsonObject{{u"channel"_s, 8.5}, {u"month"_s, u"1403/1"_s}},
            QJsonObject{{u"channel"_s, 5}, {u"month"_s, u"1403/1"_s}},
        };
        const QList<MemberMediaSeries> media = memberMediaTrend(trend);
        QCOMPARE(media.size(), 2);
        QCOMPARE(media.at(0).channel, 8);
        QCOMPARE(media.at(1).channel, 5);
        QStringList months;
        for (const QJsonObject &point : media.at(0).points)
            months.append(point.value(u"month"_s).toString());
        QCOMPARE(months, (QStringList{u"1402/11"_s, u"1403/9"_s, u"1403/12"_s, u"1403/9\n"_s, u"odd"_s}));
    }

    void sourceTitles_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("title");
        QTest::newRow("source name") << uR"({"title":"telegram-bot","entryKind":5})"_s << u"تلگرام"_s;
        QTest::newRow("masked") << uR"({"title":"***","entryKind":3})"_s << u"***"_s;
        QTest::newRow("medium of an empty title") << uR"({"title":"","entryKind":3})"_s << u"اینستاگرام"_s;
        QTest::newRow("name when no title") << uR"({"name":"site-database"})"_s << u"وب‌سایت کوروات"_s;
        QTest::newRow("unknown medium") << uR"({"title":"","entryKind":42})"_s << u"آمار رسانه"_s;
        QTest::newRow("no title") << uR"({})"_s << u"آمار رسانه"_s;
        QTest::newRow("title not text") << uR"({"title":7,"entryKind":"3"})"_s << u"آمار رسانه"_s;
        QTest::newRow("own title") << uR"({"title":"کانال ویژه","entryKind":8})"_s << u"تلگرام"_s;
    }

    void sourceTitles()
    {
        QFETCH(QString, record);
        QFETCH(QString, title);
        QCOMPARE(mediaSourceTitle(parsed(record)), title);
    }

    void mediaCardsHistoryAndRecords()
    {
        CorporatePage *page = openKind(16);
        QVERIFY(loaded(page->section()));
        auto *media = page->section()->current()->findChild<CorporateMedia *>();
        QVERIFY(media);
        // Telegram first (as first seen), its history shown until Bale is chosen.
        QCOMPARE(media->cards().size(), 2);
        QCOMPARE(media->cards().at(0)->property("channel").toLongLong(), 8);
        QCOMPARE(*media->chosenMedium(), 8);
        QWidget *telegram = media->cards().at(0);
        QCOMPARE(telegram->findChild<TextBlock *>(u"cardCount"_s)->text(), u"۱,۲۵۰"_s);
        QCOMPARE(telegram->findChild<TextBlock *>(u"cardChange"_s)->text(), u"۱۵۰ نفر افزایش"_s);
        QCOMPARE(media->cards().at(1)->findChild<TextBlock *>(u"cardChange"_s)->text(), u"بدون تغییر"_s);
        QCOMPARE(qobject_cast<TextBlock *>(media->historyHeading())->text(), u"تاریخچهٔ اعضای تلگرام"_s);
        QStringList months;
        QStringList deltas;
        for (TextBlock *month : media->history()->findChildren<TextBlock *>(u"historyMonth"_s))
            months.append(month->text());
        for (TextBlock *delta : media->history()->findChildren<TextBlock *>(u"historyDelta"_s))
            deltas.append(delta->text());
        QCOMPARE(months, (QStringList{u"آذر ۱۴۰۳"_s, u"دی ۱۴۰۳"_s, u"بهمن ۱۴۰۳"_s}));
        QCOMPARE(deltas, (QStringList{u"اولین آمار ثبت‌شده"_s, u"۱۰۰ نفر افزایش نسبت به ماه قبل"_s,
                                      u"۱۵۰ نفر افزایش نسبت به ماه قبل"_s}));

        static_cast<QAbstractButton *>(media->cards().at(1))->click();
        QCOMPARE(*media->chosenMedium(), 5);
        QCOMPARE(qobject_cast<TextBlock *>(media->historyHeading())->text(), u"تاریخچهٔ اعضای بله"_s);
        QVERIFY(media->cards().at(1)->property("chosen").toBool());

        const QList<MemberMediaRecord *> records = media->records();
        QCOMPARE(records.size(), 2);
        QCOMPARE(records.at(0)->title(), u"تلگرام"_s);
        QVERIFY(records.at(0)->subtitle().endsWith(u" · ۱,۲۵۰ عضو"_s));
        QCOMPARE(records.at(0)->identityKey(), u"media-record-1601-8"_s);
        QCOMPARE(records.at(1)->title(), u"بله"_s);
        QVERIFY(records.at(1)->subtitle().endsWith(u" · ۸۳۰ عضو"_s));
        QVERIFY(!records.at(0)->isExpanded());
        QCOMPARE(records.at(0)->chevron()->iconName(), u"round/expand_more"_s);
        static_cast<QAbstractButton *>(records.at(0)->header())->click();
        QVERIFY(records.at(0)->isExpanded());
        QVERIFY(textsOf(records.at(0)).contains(u"۴۸,۲۰۰"_s));
        // Open: the chevron turns, a divider parts the header from the rows, and the rows lie
        // inside the record's card, below its header.
        QCOMPARE(records.at(0)->chevron()->iconName(), u"round/expand_less"_s);
        MemberMediaRecord *record = records.at(0);
        record->resize(400, qMax(record->heightForWidth(400), record->sizeHint().height()));
        QCoreApplication::processEvents();
        record->layout()->activate();
        record->details()->layout()->activate();
        QWidget *divider = record->findChild<QWidget *>(u"mediaRecordDivider"_s);
        QVERIFY(divider && divider->isVisibleTo(record));
        QCOMPARE(divider->height(), 1);
        const QRect card = record->rect();
        const QRect header = record->header()->geometry();
        QVERIFY(card.contains(header));
        QVERIFY(divider->mapTo(record, QPoint(0, 0)).y() >= header.bottom());
        for (const TextBlock *row : record->details()->findChildren<TextBlock *>()) {
            const QRect at(row->mapTo(record, QPoint(0, 0)), row->size());
            QVERIFY2(card.adjusted(1, 1, -1, -1).contains(at),
                     qPrintable(row->text() + u" at "_s + QString::number(at.x()) + u","_s + QString::number(at.y()) + u" "_s
                                + QString::number(at.width()) + u"x"_s + QString::number(at.height()) + u" in "_s
                                + QString::number(card.width()) + u"x"_s + QString::number(card.height())));
            QVERIFY(at.top() > header.bottom());
        }
        // The card itself is drawn around the rows: its border runs down beside them.
        const QImage drawn = record->grab().toImage();
        const int rowY = record->details()->mapTo(record, QPoint(0, record->details()->height() / 2)).y();
        const QColor edge = drawn.pixelColor(0, rowY);
        const QColor border = currentTheme().colors.outlineVariant;
        QVERIFY2(qAbs(edge.red() - border.red()) + qAbs(edge.green() - border.green()) + qAbs(edge.blue() - border.blue()) < 60
                     && edge.alpha() > 200,
                 qPrintable(edge.name(QColor::HexArgb)));
        static_cast<QAbstractButton *>(record->header())->click();
        QVERIFY(!record->isExpanded());
        QCOMPARE(record->chevron()->iconName(), u"round/expand_more"_s);
    }

    void cardsStackBelowSixHundred_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("599") << 599 << false;
        QTest::newRow("600") << 600 << true;
    }

    void cardsStackBelowSixHundred()
    {
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        CorporateMedia media(parsed(uR"({"mediaTrend":[{"channel":8,"month":"1403/1","members":5},
                                                          {"channel":5,"month":"1403/1","members":7}]})"_s));
        media.resize(width, 1200);
        media.show();
        QVERIFY(QTest::qWaitForWindowExposed(&media, test::waitCapMs));
        KORVATH_TRY_COMPARE(media.cards().at(0)->width(), sideBySide ? (width - 16) / 2 : width);
        QCOMPARE(media.cards().at(0)->y() == media.cards().at(1)->y(), sideBySide);
        // Only the record part without records.
        QVERIFY(textsOf(&media).contains(u"هنوز گزارشی ثبت نشده است."_s));
    }

    void itemsWithoutTrendShowOnlyTheRecords()
    {
        CorporateMedia media(parsed(uR"({"items":[{"id":1,"entryKind":3,"title":""}],"mediaTrend":"x"})"_s));
        QVERIFY(media.cards().isEmpty());
        QVERIFY(!media.historyHeading());
        QVERIFY(!media.chosenMedium());
        QCOMPARE(media.records().size(), 1);
        QCOMPARE(media.records().first()->title(), u"اینستاگرام"_s);
    }

    // ---- the private message form ----------------------------------------------------------

    void validation_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("subjectError");
        QTest::addColumn<QString>("bodyError");
        QTest::newRow("subject of spaces") << u"   "_s << u"متن"_s << u"موضوع را بنویسید."_s << QString();
        QTest::newRow("body of spaces") << u"موضوع"_s << u" \n "_s << QString() << u"متن پیام را بنویسید."_s;
        QTest::newRow("both empty") << QString() << QString() << u"موضوع را بنویسید."_s << u"متن پیام را بنویسید."_s;
    }

    void validation()
    {
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(QString, subjectError);
        QFETCH(QString, bodyError);
        ShareholderMessage *form = openMessageForm();
        QVERIFY(form);
        type(form, subject, body);
        form->send();
        QCOMPARE(form->subjectField()->errorText(), subjectError);
        QCOMPARE(form->bodyField()->errorText(), bodyError);
        QVERIFY(!form->isBusy());
        QTest::qWait(50);
        QVERIFY(sends().isEmpty());
    }

    void aSentMessageReachesTheInboxTrimmed()
    {
        ShareholderMessage *form = openMessageForm();
        QVERIFY(form);
        const QString first = form->requestId();
        QVERIFY(requestIdForm.match(first).hasMatch());
        QCOMPARE(form->sendButton()->text(), u"ارسال پیام خصوصی"_s);
        type(form, u"  پرسش سود  "_s, u"\n سلام \n"_s);
        QVERIFY(PageNavigator::hasUnsavedChanges(fixture().navigator->top()));
        QSignalSpy finished(form, &ShareholderMessage::sendFinished);
        form->send();
        QVERIFY(form->isBusy());
        QCOMPARE(form->sendButton()->text(), u"در حال ارسال…"_s);
        QVERIFY(!form->sendButton()->isEnabled());
        QVERIFY(!form->subjectField()->input()->isEnabled());
        form->send(); // ignored while busy
        QVERIFY(finished.wait(test::waitCapMs));
        QCOMPARE(sends().size(), 1);
        const OrderedJson body = CorporateFixture::orderedBody(sends().first());
        QCOMPARE(CorporateFixture::keysOf(body), (QStringList{u"requestId"_s, u"subject"_s, u"body"_s}));
        QCOMPARE(QString::fromStdString(body["requestId"]), first);
        QCOMPARE(QString::fromStdString(body["subject"]), u"پرسش سود"_s);
        QCOMPARE(QString::fromStdString(body["body"]), u"سلام"_s);
        QCOMPARE(form->notice(), u"پیام خصوصی شما ارسال شد."_s);
        QCOMPARE(form->subjectField()->text(), QString());
        QVERIFY(form->requestId() != first);
        QVERIFY(requestIdForm.match(form->requestId()).hasMatch());
        QVERIFY(!PageNavigator::hasUnsavedChanges(fixture().navigator->top()));
        QCOMPARE(inboxCount(u"پرسش سود"_s), 1);
    }

    void failures_data()
    {
        QTest::addColumn<int>("fault"); // -1: the reply false
        QTest::addColumn<bool>("uncertain");
        QTest::addColumn<QString>("notice");
        QTest::newRow("false") << -1 << false << RequestState::generalFailureText();
        QTest::newRow("refused permission") << int(devserver::CorporateFault::Forbidden) << false
                                            << u"اجازهٔ مشاهدهٔ این بخش را ندارید."_s;
        QTest::newRow("too many") << int(devserver::CorporateFault::TooManyRequests) << false
                                  << u"درخواست‌های زیادی ارسال شده است؛ کمی بعد تلاش کنید."_s;
        QTest::newRow("applied, then 500") << int(devserver::CorporateFault::ServerErrorAfterApply) << true << QString();
    }

    // A certain failure leaves the message editable under the same id (while it is the same
    // message); an uncertain one freezes it and resends it under the same id, applied once.
    void failures()
    {
        QFETCH(int, fault);
        QFETCH(bool, uncertain);
        QFETCH(QString, notice);
        fixture().store().setFault(sendPath, fault < 0 ? devserver::CorporateFault::ReplyFalse : devserver::CorporateFault(fault));
        ShareholderMessage *form = openMessageForm();
        QVERIFY(form);
        const QString id = form->requestId();
        type(form, u"موضوع"_s, u"متن"_s);
        QVERIFY(sent(form));
        QCOMPARE(form->isUncertain(), uncertain);
        QCOMPARE(form->requestId(), id);
        QCOMPARE(form->subjectField()->input()->isEnabled(), !uncertain);
        QCOMPARE(form->bodyField()->input()->isEnabled(), !uncertain);
        QCOMPARE(form->subjectField()->text(), u"موضوع"_s);
        if (uncertain) {
            QVERIFY(form->notice().endsWith(resendSentence));
            QCOMPARE(form->sendButton()->text(), u"بررسی و ارسال دوبارهٔ همین پیام"_s);
            QVERIFY(form->sendButton()->isEnabled());
        } else {
            QCOMPARE(form->notice(), notice);
            QCOMPARE(form->sendButton()->text(), u"ارسال پیام خصوصی"_s);
        }
        QCOMPARE(inboxCount(u"موضوع"_s), uncertain ? 1 : 0);

        // The same message again: the same id; the stand-in answers the kept outcome.
        QVERIFY(sent(form));
        QCOMPARE(sends().size(), 2);
        QCOMPARE(QString::fromStdString(CorporateFixture::orderedBody(sends().at(1))["requestId"]), id);
        QCOMPARE(form->notice(), u"پیام خصوصی شما ارسال شد."_s);
        QCOMPARE(inboxCount(u"موضوع"_s), 1);
    }

    void anEditAfterACertainFailureTakesANewId()
    {
        fixture().store().setFault(sendPath, devserver::CorporateFault::ReplyFalse);
        ShareholderMessage *form = openMessageForm();
        QVERIFY(form);
        const QString id = form->requestId();
        type(form, u"موضوع"_s, u"متن"_s);
        QVERIFY(sent(form));
        QVERIFY(!form->isUncertain());
        // Trailing spaces alone do not change the message.
        type(form, u"موضوع  "_s, u"متن"_s);
        fixture().store().setFault(sendPath, devserver::CorporateFault::ReplyFalse);
        QVERIFY(sent(form));
        QCOMPARE(QString::fromStdString(CorporateFixture::orderedBody(sends().at(1))["requestId"]), id);
        type(form, u"موضوع دیگر"_s, u"متن"_s);
        QVERIFY(sent(form));
        const QString third = QString::fromStdString(CorporateFixture::orderedBody(sends().at(2))["requestId"]);
        QVERIFY(third != id);
        QVERIFY(requestIdForm.match(third).hasMatch());
        QCOMPARE(inboxCount(u"موضوع دیگر"_s), 1);
    }

    void aRenewalKeepsTheTextAndTheFrozenState()
    {
        fixture().store().setFault(sendPath, devserver::CorporateFault::ServerErrorAfterApply);
        ShareholderMessage *form = openMessageForm();
        QVERIFY(form);
        QPointer<ShareholderMessage> guard(form);
        const QString id = form->requestId();
        type(form, u"پس از تمدید"_s, u"متن"_s);
        QVERIFY(sent(form));
        QVERIFY(form->isUncertain());
        renewSession();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard);
        QCOMPARE(contentOf<ShareholderMessage>(fixture().navigator->top()), form);
        QVERIFY(form->isUncertain());
        QCOMPARE(form->subjectField()->text(), u"پس از تمدید"_s);
        QVERIFY(sent(form));
        QCOMPARE(QString::fromStdString(CorporateFixture::orderedBody(sends().last())["requestId"]), id);
        QCOMPARE(inboxCount(u"پس از تمدید"_s), 1);

        // Another user's session still starts the form over.
        fixture().portal->signIn();
        QVERIFY(!contentOf<ShareholderMessage>(fixture().navigator->top()));
    }

    void leavingWithTypedTextAsks()
    {
        ShareholderMessage *form = openMessageForm();
        QVERIFY(form);
        QWidget *page = fixture().navigator->top();
        type(form, u"نیمه‌کاره"_s, QString());
        fixture().dialogs->answer(false);
        QVERIFY(fixture().navigator->goBack());
        KORVATH_TRY_COMPARE(fixture().dialogs->requests.size(), 1);
        QTest::qWait(0);
        QCOMPARE(fixture().navigator->top(), page);
        form->subjectField()->setText(QString());
        QVERIFY(fixture().navigator->goBack());
        KORVATH_TRY_VERIFY(fixture().navigator->top() != page);
        QCOMPARE(fixture().dialogs->requests.size(), 1);
    }

    void tilesOpenPagesThatEscapeLeaves()
    {
        auto *holdings = new HoldingsPage(client());
        pushed(holdings);
        KORVATH_TRY_VERIFY(holdings->menu());
        for (QAbstractButton *tile : holdings->menu()->tileButtons()) {
            tile->click();
            QWidget *top = fixture().navigator->top();
            QVERIFY(top != holdings);
            auto *corporate = contentOf<CorporatePage>(top);
            QVERIFY(corporate);
            QCOMPARE(corporate->kind(), tile->property("kind").toInt());
            QVERIFY(loaded(corporate->section()));
            QVERIFY2(CorporateFixture::spills(top).isEmpty(), qPrintable(CorporateFixture::spills(top).join(u"; "_s)));
            QTest::keyClick(top, Qt::Key_Escape);
            KORVATH_TRY_COMPARE(fixture().navigator->top(), static_cast<QWidget *>(holdings));
        }
    }

    void aMemberRouteRefusesOthers()
    {
        // A signed-in account that holds no shares is refused by every member route.
        fixture().portal->signIn();
        try {
            const QueryItems query{{u"page"_s, u"1"_s}, {u"kind"_s, u"2"_s}, {u"onlyCurrent"_s, u"true"_s}};
            test::await(client()->read(corporate::members::endpoints::recordsPage, query));
            QFAIL("a reader who is no shareholder was served");
        } catch (const PortalFailure &failure) {
            QCOMPARE(failure.userMessage(), u"اجازهٔ مشاهدهٔ این بخش را ندارید."_s);
        }
    }
};

KORVATH_TEST_MAIN(ShareholderAreaTest)
#include "shareholder_area_test.moc"

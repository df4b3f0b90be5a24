/*
 * Draws the release page from member state and runs the reads and writes that change that state.
 * load fills m_releases; save and changeActivation prepare a body and hand it to mutate, which
 * reads the list again after the write, so the rows come from the server and are not patched in
 * place. rebuild turns the state into widgets and has to follow a change of state for it to be
 * seen. load, save and changeActivation turn back while isBusy holds. startOver advances the
 * generation in m_loads, by which mutate learns that its write is outdated.
 */
#include "system_admin/admin_app_releases.h"

#include "admin_console/action_answer.h"
#include "admin_console/answer_places.h"
#include "admin_console/admin_fact.h"
#include "admin_console/editor_footer.h"
#include "admin_console/section_heading.h"
#include "core/kit/card_surface.h"
#include "core/kit/dialog_service.h"
#include "core/kit/error_feedback.h"
#include "core/kit/focus.h"
#include "core/kit/form_text_field.h"
#include "core/kit/length_limit.h"
#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/layout_emptying.h"
#include "core/kit/portal_notice.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/unsaved_edits.h"
#include "core/net/account_binding.h"
#include "core/net/permissions.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/text/display_text.h"
#include "core/text/json_values.h"
#include "system_admin/settings_rows.h"
#include "system_admin/system_admin_endpoints.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

const QString releasesTitle = u"نسخه‌های اپلیکیشن"_s;

// What tells a release apart in the list, for its answer: its platform and build, as its
// change names it.
QString releaseKey(const QJsonObject &row)
{
    // The slash parts the two values: with the text forms android and 12 the key is android/12.
    // card passes the same key for the button and for the answer's row, which is how the two find
    // each other.
    return jsonTextForm(row.value(u"platform"_s)) + u'/' + jsonTextForm(row.value(u"build"_s));
}

// The activation question: the text, and the two answers one under the other.
QCoro::Task<bool> askActivation(QWidget *context, bool enable, QString version)
{
    const QString title = enable ? u"فعال‌سازی نسخه"_s : u"توقف ارائهٔ نسخه"_s;
    // The question for switching on names the version, wrapped by leftToRightValue since the
    // sentence around it runs right to left. The one for switching off leaves the version argument
    // unused.
    const QString text = enable ? u"فایل همین پلتفرم و نسخه باید قبلاً در مسیر ثابت API جایگزین شده باشد. نسخهٔ "_s
            + leftToRightValue(version) + u" برای کاربران قابل دریافت شود؟"_s
                                : u"این نسخه دیگر برای دانلود تازه پیشنهاد نمی‌شود. نصب‌های انجام‌شده تغییر نمی‌کنند."_s;
    const QString accept = enable ? u"فعال‌کردن نسخه"_s : u"توقف ارائه"_s;
    // Made before it is awaited: g++ 12 destroys temporaries of an awaiting expression twice.
    QCoro::Task<bool> asking
        = DialogService::current().confirm(context, title, text, accept, false, QString(), ConfirmButtons::FilledOverTonal);
    co_return co_await asking;
}

} // namespace

QString AdminAppReleasesPage::draftErrorText()
{
    return u"مشخصات فایل نسخه کامل یا معتبر نیست."_s;
}

// The same words serve a failed draft and a failed activation: the constructor gives them to
// m_write whatever the failure was, and mutate throws them when the client is gone. They must fit
// both writes and claim no certain outcome.
QString AdminAppReleasesPage::changeFailedText()
{
    return u"نتیجهٔ عملیات تأیید نشد؛ فهرست را تازه کنید. پیش‌نویس تکراری با همان مشخصات، نسخهٔ دیگری ایجاد نمی‌کند."_s;
}

QString AdminAppReleasesPage::listFailedText()
{
    return u"فهرست نسخه‌ها دریافت نشد؛ دوباره تلاش کنید."_s;
}

QString AdminAppReleasesPage::draftWarningText()
{
    // The isolates U+2066 and U+2069 hold the sample version together as a left-to-right run;
    // without them the right-to-left sentence could reorder its parts.
    return u"بررسی به‌روزرسانی، نسخهٔ بدون یادداشت یا با شماره‌ای جز قالب \u2066۱.۲.۳\u2069 را به کاربران پیشنهاد نمی‌کند."_s;
}

// The callbacks given to m_write and the connections call rebuild, which reaches into widgets made
// further down, so those come before anything is shown. rebuild runs once before load because load
// returns at once without access, and the no-access page must still come up.
AdminAppReleasesPage::AdminAppReleasesPage(PortalClient *client, QWidget *parent)
    : QWidget(parent), m_client(client),
      m_account(new AccountBinding(client, this, AccountBinding::OnAnotherAccount::Rebind)),
      // Whatever failed, the list tells what the server holds; a draft repeated is registered once.
      m_write({.owner = this, .show = [this] { rebuild(); }},
              {.words = [](const GuardedWrite::Failure &) { return changeFailedText(); },
               .uncertainty = GuardedWrite::Uncertainty::Never})
{
    // The order of adding fixes the indexes: 0 is the no-access page, 1 the scrolled list. rebuild
    // and showsList rely on these numbers.
    m_stack = new QStackedWidget;
    m_stack->addWidget(deniedPage());

    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    // The list's end stays clear of the shell's floating bottom bar.
    column->setContentsMargins(16, 16, 16, PortalPageChrome::bottomPadding(this));
    column->setSpacing(12);
    addIntro(column);
    column->addWidget(makeDraftSection());
    addList(column);

    auto *scroll = PortalPageChrome::pageScroll();
    scroll->setWidget(list);
    m_stack->addWidget(scroll);
    PortalPageChrome::pageFrame(this, releasesTitle, m_stack);

    // The same account that regains access is not reloaded by itself.
    connect(m_account, &AccountBinding::changed, this, [this] { allowed() ? rebuild() : startOver(); });
    connect(m_account, &AccountBinding::rebound, this, &AdminAppReleasesPage::startOver);
    // A pasted draft is an edit that leaving the page would lose; the page opens with none.
    // The explicit type: a deduced one would be a string builder that outlives the text it joins.
    m_edits = new UnsavedEdits(this, [this]() -> QByteArray { return "draft:" + m_draft->text().toUtf8(); });
    draftEdited();
    rebuild();
    // The task is not awaited: a QCoro task starts running when called and goes on after its
    // handle is dropped.
    load();
}

QWidget *AdminAppReleasesPage::deniedPage()
{
    auto *deniedPage = new QWidget;
    auto *deniedColumn = new QVBoxLayout(deniedPage);
    deniedColumn->setContentsMargins(24, 24, 24, 24);
    m_denied = new TextBlock(u"دسترسی به نسخه‌های برنامه ندارید"_s);
    m_denied->setAlignment(Qt::AlignCenter);
    deniedColumn->addStretch(1);
    deniedColumn->addWidget(m_denied);
    deniedColumn->addStretch(1);
    return deniedPage;
}

void AdminAppReleasesPage::addIntro(QVBoxLayout *column)
{
    auto *intro = new CardSurface;
    auto *introRow = new QHBoxLayout;
    introRow->setSpacing(12);
    introRow->addWidget(new IconView(u"round/verified_user"_s, 24, [](const Theme &t) { return t.colors.primary; }), 0,
                        Qt::AlignTop);
    m_intro = new TextBlock;
    introRow->addWidget(m_intro, 1);
    intro->column()->addLayout(introRow);
    column->addWidget(intro);
}

// Has to run before the first rebuild, since m_places, which rebuild and card use, is made here.
// The section is built for viewers too and hidden from them by rebuild, so m_draft and m_footer
// need no null checks.
QWidget *AdminAppReleasesPage::makeDraftSection()
{
    const Theme &theme = currentTheme();
    m_draftSection = new QWidget;
    auto *draftColumn = new QVBoxLayout(m_draftSection);
    draftColumn->setContentsMargins(0, 0, 0, 0);
    draftColumn->setSpacing(8);
    draftColumn->addWidget(new SectionHeading(u"ثبت پیش‌نویس"_s));
    m_draft = new FormTextField(u"مشخصات فایل نسخه"_s, 6);
    m_draft->setTextDirection(Qt::LeftToRight);
    m_draft->setPlaceholder(u"{ \"build\": … }"_s);
    m_draft->setMaxLength(releaseDraftLimit);
    // The draft counts its characters against the limit all along.
    m_draft->lengthLimit()->setCount(LengthLimit::Count::Always);
    connect(m_draft, &FormTextField::textChanged, this, &AdminAppReleasesPage::draftEdited);
    draftColumn->addWidget(m_draft);
    m_footer = new EditorFooter(u"ثبت پیش‌نویس نسخه"_s, u"round/add"_s, QString());
    // The draft's save is answered at its button; the list's actions above the list.
    m_places = new AnswerPlaces(nullptr, this);
    m_places->add(m_footer->answer());
    connect(m_footer, &EditorFooter::pressed, this, [this] { m_places->takenAt(m_footer->answer()); });
    connect(m_footer, &EditorFooter::mainClicked, this, [this] { save(); });
    m_save = m_footer->mainButton();
    draftColumn->addWidget(m_footer);
    m_warning = new TextBlock(draftWarningText());
    m_warning->setTextStyle(theme.bodySmall);
    m_warning->setColor([](const Theme &t) { return t.colors.tertiary; });
    m_warning->hide();
    draftColumn->addWidget(m_warning);
    return m_draftSection;
}

void AdminAppReleasesPage::addList(QVBoxLayout *column)
{
    auto *refresh = new TonalButton(u"تازه‌سازی نسخه‌ها"_s);
    refresh->setIconName(u"round/refresh"_s);
    connect(refresh, &QAbstractButton::clicked, this, [this] {
        // Gives up the footer or row that held the last answer, so that a failed read is reported
        // above the list and not beside an unrelated action.
        m_places->takenAt(nullptr);
        load();
    });
    m_refresh = refresh;
    column->addWidget(refresh);
    m_progress = new QProgressBar;
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    QSizePolicy kept = m_progress->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    m_progress->setSizePolicy(kept);
    column->addWidget(m_progress);
    m_dynamic = new QVBoxLayout;
    m_dynamic->setSpacing(12);
    column->addLayout(m_dynamic);
    column->addStretch(1);
}

AdminAppReleasesPage::~AdminAppReleasesPage() = default;

bool AdminAppReleasesPage::allowed() const
{
    return m_client && (m_client->adminAllows(Permission::releasesManage) || m_client->adminAllows(Permission::releasesView));
}

bool AdminAppReleasesPage::mayManage() const
{
    return m_client && m_client->adminAllows(Permission::releasesManage);
}

bool AdminAppReleasesPage::showsList() const
{
    return m_stack->currentIndex() == 1;
}

ActionAnswer *AdminAppReleasesPage::answer() const
{
    return m_places->current();
}

QAbstractButton *AdminAppReleasesPage::cardButton(QWidget *card)
{
    return card ? card->findChild<QAbstractButton *>() : nullptr;
}

void AdminAppReleasesPage::startOver()
{
    // Comes first: mutate compares the generation it remembered with the current one and stops
    // there, without reading the list for an account that has left.
    m_loads.advance();
    m_write.abandon();
    m_places->takenAt(nullptr);
    // Emptying the field counts as an edit; with the flag raised draftEdited checks for unsaved
    // edits and stops, so no rebuild runs on half-cleared state.
    m_placingDraft = true;
    m_draft->setText(QString());
    m_placingDraft = false;
    m_releases.clear();
    // Lowered by hand, because load below turns back while isBusy holds, and the read it stood for
    // is outdated now.
    m_loading = false;
    m_write.setError(std::nullopt);
    m_write.setNotice(std::nullopt);
    m_draftError.reset();
    m_draftWarning = false;
    draftEdited();
    rebuild();
    if (allowed())
        load();
}

void AdminAppReleasesPage::draftEdited()
{
    if (m_edits)
        m_edits->check();
    // Text set by code is not the user's correction, and without a refusal there is nothing to
    // take back, so ordinary typing ends here without a rebuild.
    if (m_placingDraft || !m_draftError)
        return;
    m_draftError.reset();
    m_draft->setErrorText(QString());
    rebuild();
}

// Brings the page into line with the members and may be called as often as they change. The
// heading, cards and messages in m_dynamic are made anew, so pointers taken from cards() are out
// of date afterwards; the draft field, footer and refresh button are updated in place, which keeps
// the pasted text.
void AdminAppReleasesPage::rebuild()
{
    const bool permitted = allowed();
    m_stack->setCurrentIndex(permitted ? 1 : 0);
    if (!permitted)
        return;
    const bool manager = mayManage();
    m_intro->setText(manager
                         ? u"فایل آخرین نسخهٔ اندروید یا نصاب ویندوز را روی API جایگزین کنید؛ سپس مشخصات همان فایل را ثبت و فعال کنید."_s
                         : u"نسخه‌های ثبت‌شده و تغییرات برنامه را در این بخش ببینید."_s);
    const bool busy = isBusy();
    const bool writing = m_write.isBusy();
    const std::optional<QString> &error = m_write.error();
    const std::optional<QString> &notice = m_write.notice();
    m_draftSection->setVisible(manager);
    m_draft->setEnabled(!busy);
    m_footer->setState(busy, true);
    m_refresh->setEnabled(!busy);
    m_warning->setVisible(m_draftWarning);

    emptyLayout(m_dynamic);
    m_cards.clear();
    m_dynamic->addWidget(new SectionHeading(u"نسخه‌های ثبت‌شده"_s));
    // An empty list during a read or write says nothing yet, so the words that no release exists
    // wait until the page is idle.
    if (!busy && m_releases.isEmpty())
        m_dynamic->addWidget(new PortalNotice(u"round/inventory"_s, u"هنوز نسخه‌ای ثبت نشده است"_s));
    for (const QJsonObject &row : std::as_const(m_releases)) {
        QWidget *made = card(row);
        m_cards.append(made);
        m_dynamic->addWidget(made);
    }
    // A draft's save is answered by its button, a release's change in its row (made anew with
    // it just now), anything else above the list.
    if (!manager && m_places->current() == m_footer->answer())
        m_places->takenAt(nullptr);
    // Must follow the loop that makes the cards, or an answer meant for a row would have no row to
    // stand in. Null means that no place took it; the notice or error then goes to the top of the
    // list.
    const ActionAnswer *shown = m_places->show(writing, error, false, notice);
    // Its room is kept while hidden: a load that comes and goes moves nothing below it.
    m_progress->setVisible(busy && !(shown && writing));
    if (!shown && notice)
        m_dynamic->insertWidget(0, new PortalNotice(u"round/check_circle"_s, *notice));
    if (!shown && error)
        m_dynamic->insertWidget(0, new ErrorFeedback(u"عملیات انجام نشد"_s, *error));
}

QWidget *AdminAppReleasesPage::card(const QJsonObject &row)
{
    auto *card = new CardSurface;
    card->column()->setSpacing(8);
    card->column()->addWidget(new AdminFact(u"پلتفرم"_s, releasePlatformName(row.value(u"platform"_s))));
    card->column()->addWidget(new AdminFact(u"نسخه / شمارهٔ ساخت"_s, releaseVersionText(row)));
    const bool enabled = releaseEnabled(row);
    card->column()->addWidget(new AdminFact(u"وضعیت ارائه"_s, enabled ? u"فعال برای دریافت"_s : u"غیرفعال برای دریافت"_s));
    card->column()->addWidget(new AdminFact(u"حجم فایل"_s, releaseSizeText(row)));
    // The notes keep their lines; without notes there is no line for them.
    const QString noteText = row.value(u"notes"_s).toString();
    // Trimming serves the test alone: notes made of blanks and line breaks give no block, while
    // others are shown untrimmed, leading spaces included.
    if (!noteText.trimmed().isEmpty()) {
        auto *notes = new TextBlock(noteText);
        notes->setObjectName(u"releaseNotes"_s);
        notes->setTextDirection(Qt::RightToLeft);
        card->column()->addWidget(notes);
    }
    if (mayManage()) {
        auto *button = new TonalButton(enabled ? u"توقف ارائهٔ نسخه"_s : u"فعال‌سازی نسخه"_s);
        button->setIconName(enabled ? u"round/pause"_s : u"round/publish"_s);
        button->setEnabled(!isBusy());
        // Answered in the row, below the button.
        const QString key = releaseKey(row);
        // The row is captured by value because load replaces m_releases, and a reference into it
        // could dangle by the time the button is pressed.
        m_places->actAtRow(button, key, [this, row] { changeActivation(row); });
        card->column()->addWidget(button);
        card->column()->addWidget(m_places->makeRow(key));
    }
    return card;
}

QCoro::Task<> AdminAppReleasesPage::load(bool preserveFeedback)
{
    if (!allowed() || isBusy())
        co_return;
    const int mine = m_loads.start();
    // Set before rebuild so that the draft, its button, refresh and the card buttons are drawn
    // disabled, and before the first await so that a second load turns back.
    m_loading = true;
    if (!preserveFeedback)
        m_write.setError(std::nullopt);
    rebuild();
    QPointer<PortalClient> client(m_client);
    // Named, not made in the awaiting expression: g++ 12 destroys such temporaries twice.
    std::function<QCoro::Task<QJsonValue>()> read = [client]() -> QCoro::Task<QJsonValue> {
        if (!client)
            throw PortalFailure(listFailedText());
        co_return co_await client->read(system_admin::endpoints::appReleases);
    };
    // Access is asked again, as it can be lost while the read is under way; the reply is then
    // dropped and the list not filled.
    std::function<void(const QJsonValue &)> take = [this](const QJsonValue &reply) {
        if (allowed())
            m_releases = releaseRows(reply);
    };
    // A failed read empties the list, so rows that may be out of date are not offered for
    // activation.
    std::function<void()> fail = [this] {
        m_releases.clear();
        m_write.setError(listFailedText());
    };
    std::function<void()> end = [this] {
        m_loading = false;
        rebuild();
    };
    QCoro::Task<> loading = m_loads.run(mine, this, std::move(read), std::move(take), std::move(fail), std::move(end));
    co_await loading;
}

QCoro::Task<> AdminAppReleasesPage::save()
{
    if (!mayManage() || isBusy())
        co_return;
    const std::optional<ReleaseDraft> draft = readReleaseDraft(m_draft->text());
    if (!draft) {
        m_draftError = draftErrorText();
        m_draft->setErrorText(*m_draftError);
        m_draftWarning = false;
        // The refusal is the answer now: an earlier notice goes.
        m_write.setNotice(std::nullopt);
        rebuild();
        refuseAt(m_draft);
        co_return;
    }
    m_draftError.reset();
    m_draft->setErrorText(QString());
    // A warning, not a refusal: the draft is still sent. One without notes, for instance, goes to
    // the server and the warning is shown with it.
    m_draftWarning = draft->notOffered;
    const QByteArray body = orderedJsonText(draft->body);
    const QString success = u"پیش‌نویس ثبت شد؛ پس از قراردادن فایل روی API، نسخه را فعال کنید."_s;
    co_await mutate(system_admin::endpoints::appReleaseDraft, body, success, AfterWrite::ClearDraft);
}

QCoro::Task<> AdminAppReleasesPage::changeActivation(QJsonObject row)
{
    if (!mayManage() || isBusy())
        co_return;
    // The account is remembered before the question, because the dialog can stay open while
    // another user signs in, and the answer must not act in that user's name.
    const std::optional<QString> owner = m_account->account();
    const bool enable = !releaseEnabled(row);
    QPointer<AdminAppReleasesPage> self(this);
    const QString version = row.value(u"version"_s).toString();
    const bool confirmed = co_await askActivation(this, enable, version);
    // self has to be tested before m_account and mayManage: the page may have been destroyed
    // during the wait, and short-circuiting then keeps its members untouched.
    if (!confirmed || !self || !m_account->holds(owner) || !mayManage())
        co_return;
    m_draftWarning = false;
    const QByteArray body = orderedJsonText(releaseActivation(row, enable));
    const QString success = enable ? u"نسخه فعال شد؛ دریافت تغییرات در اپ ممکن است تا یک ساعت زمان ببرد."_s
                                   : u"ارائهٔ نسخه متوقف شد."_s;
    co_await mutate(system_admin::endpoints::appReleaseActivation, body, success, AfterWrite::Nothing);
}

QCoro::Task<> AdminAppReleasesPage::mutate(Endpoint endpoint, QByteArray body, QString success, AfterWrite after)
{
    QPointer<AdminAppReleasesPage> self(this);
    QPointer<PortalClient> client(m_client);
    // Named, not made in the awaiting expression: g++ 12 destroys such temporaries twice.
    GuardedWrite::Send send = [client, endpoint, body]() -> QCoro::Task<QJsonValue> {
        if (!client)
            throw PortalFailure(changeFailedText());
        co_return co_await client->submitOrdered(endpoint, body);
    };
    GuardedWrite::Success noted = GuardedWrite::then([this, after, success](const QJsonValue &) {
        // The write succeeded, but the right to manage may have been lost meanwhile; then no
        // notice is set and the draft is left alone.
        if (!mayManage())
            return;
        m_write.setNotice(success);
        if (after == AfterWrite::ClearDraft) {
            m_placingDraft = true;
            m_draft->setText(QString());
            m_placingDraft = false;
            draftEdited();
        }
    });
    // Another account lets go of the write (startOver), which then says nothing.
    const int generation = m_loads.value();
    QCoro::Task<bool> writing = m_write.run([this] { return allowed(); }, std::move(send), std::move(noted));
    // The result is not used: after a failure, too, the list is read again, because the server may
    // have made the change although its answer was lost.
    co_await writing;
    // self is tested first, as the page may be gone. load turns back during a write, so a changed
    // generation means that startOver ran, which has already loaded for the new account if that
    // one has access.
    if (!self || !m_loads.isCurrent(generation))
        co_return;
    co_await load(true);
}

} // namespace korvath

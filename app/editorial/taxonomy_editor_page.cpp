/*
 * Runs an editor page for one record, from reading it through editing and saving to closing;
 * without an id the record is a new one. m_loading, m_ready and the state of m_write hold where
 * the page stands, and render() turns them into what is visible and enabled, so a change of state
 * is followed by render(). start() must run before the page is used: it makes m_edits, which
 * load(), edited(), reloadByUser() and save() rely on.
 */
#include "editorial/taxonomy_editor_page.h"

#include "admin_console/action_answer.h"
#include "admin_console/answer_places.h"
#include "admin_console/editor_footer.h"
#include "admin_console/page_closing.h"
#include "admin_console/user_reload.h"
#include "core/kit/focus.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/page_loading_gate.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/unsaved_edits.h"
#include "core/net/account_binding.h"
#include "core/net/portal_client.h"
#include "editorial/taxonomy_list_page.h"

#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

// A new record that needs nothing read is ready at once; in the other cases m_ready waits for
// load().
TaxonomyEditorPage::TaxonomyEditorPage(PortalClient *client, std::optional<qint64> id, std::optional<QString> owner,
                                       TaxonomyFormShape shape, QWidget *parent)
    : QWidget(parent), m_client(client), m_account(new AccountBinding(client, std::move(owner), this)), m_id(id),
      m_shape(std::move(shape)), m_loading(m_shape.readsNewRecord), m_ready(!m_shape.readsNewRecord && !id),
      m_write({.owner = this, .show = [this] { render(); }}, m_shape.saveRules), m_form(new QWidget),
      m_denied(new QWidget), m_footer(new EditorFooter(m_shape.saveLabel, m_shape.saveIcon, m_shape.backLabel)),
      m_places(new AnswerPlaces(nullptr, this))
{
    setObjectName(m_shape.objectName);
    auto *host = new QWidget;
    m_gate = TaxonomyListPage::brandedFrame(this, id ? m_shape.editTitle : m_shape.newTitle, host,
                                            PageFrameGate{.loading = m_loading})
                 .gate;
    m_footer->answer()->setBusyWords(u"در حال ذخیره…"_s);
    m_places->add(m_footer->answer());

    // The form is made once, so a pressed button stays where it is while answers change.
    m_column = TaxonomyListPage::editorColumn(this, m_form);
    TaxonomyListPage::bodyColumn(this, m_denied, false, 12);
    host->layout()->addWidget(m_form);
    host->layout()->addWidget(m_denied);

    QPointer<TaxonomyEditorPage> self(this);
    connect(m_footer, &EditorFooter::pressed, this, [this] { m_places->takenAt(m_footer->answer()); });
    connect(m_footer, &EditorFooter::mainClicked, this, [self] {
        if (self)
            self->save();
    });
    connect(m_footer, &EditorFooter::backClicked, this, [self] {
        if (!self)
            return;
        // Back shows only while the result of a save is uncertain, so false here means not
        // confirmed, not that nothing was written.
        Q_EMIT self->closedWith(false);
        closePage(self);
    });
}

TaxonomyEditorPage::~TaxonomyEditorPage() = default;

void TaxonomyEditorPage::start()
{
    // The footer is appended, so fields that should stand above it must already be in m_column.
    m_column->addWidget(m_footer);
    m_column->addStretch(1);
    if (m_client)
        connect(m_client, &PortalClient::changed, this, &TaxonomyEditorPage::render);
    render();
    // A form whose save may have been applied holds no edit that leaving would lose for sure.
    m_edits = new UnsavedEdits(this, [this]() -> QByteArray {
        return m_ready && !m_write.isUncertain() ? formSnapshot() : QByteArray();
    });
    // load() starts running at once and uses m_edits, so it comes after the tracker is made.
    load();
}

PortalClient *TaxonomyEditorPage::client() const
{
    return m_client;
}

KitButton *TaxonomyEditorPage::saveButton() const
{
    return m_footer->mainButton();
}

QAbstractButton *TaxonomyEditorPage::backButton() const
{
    return m_footer->backButton();
}

const QString &TaxonomyEditorPage::uncertainSaveText()
{
    static const QString text = u"نتیجهٔ ذخیره مشخص نیست؛ پیش از ثبت دوباره، فهرست را بررسی کنید."_s;
    return text;
}

const QString &TaxonomyEditorPage::checkListLabel()
{
    static const QString text = u"برگشت به فهرست برای بررسی"_s;
    return text;
}

bool TaxonomyEditorPage::allowed() const
{
    return m_account->holds() && m_client->adminAllows(m_id ? m_shape.editPermission : m_shape.addPermission);
}

void TaxonomyEditorPage::render()
{
    const bool permitted = allowed();
    const bool busy = m_write.isBusy();
    // An account without permission gets no loading state even while m_loading is set; m_denied
    // shows instead.
    m_gate->setLoading(m_loading && permitted);
    m_form->setVisible(permitted);
    m_denied->setVisible(!permitted);
    if (PageNavigator *navigator = PageNavigator::of(this))
        navigator->setBusy(this, busy);
    // The footer belongs to the form, which shows only as read.
    m_footer->setVisible(m_ready);
    refreshFields();
    // A save is answered at the footer; where a read's answer stands is the form's.
    const bool atFooter = m_places->show(busy, m_write.error(), offersReload(), std::nullopt) != nullptr;
    refreshReadState(atFooter);
    // Saving stays off until the form has been read, and after an uncertain save. save() tests the
    // same conditions again, since it can be reached without the button.
    m_footer->setState(busy, !m_loading && m_ready && !m_write.isUncertain());
    if (QAbstractButton *back = m_footer->backButton())
        back->setVisible(m_write.isUncertain());
    // The first render() comes from start(), before m_edits exists.
    if (m_edits)
        m_edits->check();
}

void TaxonomyEditorPage::edited()
{
    render();
    m_edits->check();
}

// A read has three outcomes: returning true makes the form ready, throwing sets loadFailedText,
// and returning false does neither. `settled` follows all three, but not the early return or a
// page destroyed during the read.
QCoro::Task<> TaxonomyEditorPage::load()
{
    if (!allowed() || (!m_id && !m_shape.readsNewRecord))
        co_return;
    m_loading = true;
    // The form shows only as read: it goes while it is read again.
    m_ready = false;
    m_write.setError(std::nullopt);
    render();
    QPointer<TaxonomyEditorPage> self(this);
    bool taken = false;
    bool failed = false;
    try {
        QCoro::Task<bool> reading = read();
        taken = co_await reading;
    } catch (...) {
        failed = true;
    }
    // The page may have been destroyed during the await, after which no member may be touched;
    // only locals such as `self` are left.
    if (!self)
        co_return;
    if (taken)
        m_ready = true;
    if (failed)
        m_write.setError(m_shape.loadFailedText);
    m_loading = false;
    render();
    // The record as read is the starting point; after a failed read there is no form.
    m_edits->reset();
    Q_EMIT settled();
}

QCoro::Task<> TaxonomyEditorPage::reloadByUser()
{
    if (m_loading || saving())
        co_return;
    m_edits->check();
    QPointer<TaxonomyEditorPage> self(this);
    const bool drop = co_await UserReload::mayGoOn(this, m_edits->differs());
    // Nothing has been changed up to this point, so when the reload is not to go on the fields
    // keep their edits.
    if (!self || !drop)
        co_return;
    QCoro::Task<> loading = load();
    co_await loading;
}

QCoro::Task<> TaxonomyEditorPage::save()
{
    // An uncertain save blocks the next one: the first may have been applied, and a repeated
    // create could then make a second record.
    if (!allowed() || saving() || m_loading || !m_ready || uncertain())
        co_return;
    // A save is answered at its footer.
    m_places->takenAt(m_footer->answer());
    if (QWidget *invalid = firstInvalid()) {
        render();
        refuseAt(invalid);
        co_return;
    }
    QPointer<PortalClient> client(m_client);
    // The shape must hold `update` for a page with an id and `create` for one without, as the
    // chosen one is dereferenced unchecked.
    const Endpoint &endpoint = m_id ? *m_shape.update : *m_shape.create;
    // Named, not made in the awaiting expression: g++ 12 destroys such temporaries twice.
    GuardedWrite::Send send = notingOutcome(this, [client, &endpoint, body = saveBody()] {
        return client->submitOrdered(endpoint, body);
    });
    // The success step of the write. Busy is cleared and rendered first, so the navigator no
    // longer holds the page as busy when closePage is called, and the edits are reset before the
    // page closes.
    GuardedWrite::Success close = [this](QJsonValue) -> QCoro::Task<> {
        // What was written is saved: leaving asks nothing now.
        m_write.setBusy(false);
        render();
        m_edits->reset();
        Q_EMIT closedWith(true);
        closePage(this);
        co_return;
    };
    QCoro::Task<bool> writing = m_write.run([this] { return allowed(); }, std::move(send), std::move(close));
    co_await writing;
}

} // namespace korvath

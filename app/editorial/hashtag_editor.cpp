#include "editorial/hashtag_editor.h"

#include "admin_console/action_answer.h"
#include "admin_console/answer_places.h"
#include "admin_console/editor_footer.h"
#include "admin_console/page_closing.h"
#include "admin_console/scroll_hold.h"
#include "core/kit/form_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/load_state_view.h"
#include "core/kit/page_loading_gate.h"
#include "core/kit/page_navigator.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/unsaved_edits.h"
#include "core/kit/vesk_surface.h"
#include "core/net/permissions.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/text/ordered_json.h"
#include "editorial/editorial_endpoints.h"

#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

HashtagEditor::HashtagEditor(PortalClient *client, std::optional<qint64> hashtagId, QString owner, QWidget *parent)
    : TaxonomyEditorPage(parent), m_client(client), m_hashtagId(hashtagId), m_owner(std::move(owner)),
      m_ready(!hashtagId), m_host(new QWidget), m_form(new QWidget), m_denied(new QWidget),
      m_title(new FormTextField(u"عنوان برچسب"_s)),
      m_loadState(new LoadStateView(TaxonomyListPage::loadLook(u"در حال دریافت برچسب…"_s))),
      m_footer(new EditorFooter(u"ذخیره برچسب"_s, QString(), QString())), m_places(new AnswerPlaces(nullptr, this))
{
    setObjectName(u"hashtag-editor"_s);
    QVBoxLayout *layout = TaxonomyListPage::brandedFrame(this, hashtagId ? u"ویرایش برچسب"_s : u"برچسب جدید"_s, m_host);
    m_gate = new PageLoadingGate(false, new VeskSurface(m_host, true), u"در حال آماده‌سازی صفحه"_s);
    layout->addWidget(m_gate, 1);
    m_title->setTextDirection(Qt::RightToLeft);
    m_title->setMaxLength(50);
    m_footer->answer()->setBusyWords(u"در حال ذخیره…"_s);
    m_places->add(m_footer->answer());

    // The form is made once, so a pressed button stays where it is while answers change.
    QVBoxLayout *column = TaxonomyListPage::editorColumn(this, m_form);
    column->addWidget(m_title);
    // The read's line stands where the title will, which shows only once the read is over.
    column->addWidget(m_loadState);
    column->addWidget(m_footer);
    column->addStretch(1);
    TaxonomyListPage::bodyColumn(this, m_denied, false, 12);
    m_host->layout()->addWidget(m_form);
    m_host->layout()->addWidget(m_denied);

    QPointer<HashtagEditor> self(this);
    connect(m_footer, &EditorFooter::pressed, this, [this] { m_places->takenAt(m_footer->answer()); });
    connect(m_footer, &EditorFooter::mainClicked, this, [self] {
        if (self)
            self->save();
    });
    // Read again from where the failure is told, which tells the next one.
    auto reload = [self](ActionAnswer *at) {
        if (!self)
            return;
        self->m_places->takenAt(at);
        self->load();
    };
    connect(m_loadState, &LoadStateView::retryRequested, this, [reload] { reload(nullptr); });
    connect(m_footer->answer()->makeRetry(u"دریافت دوباره"_s), &QAbstractButton::clicked, this,
            [reload, answer = m_footer->answer()] { reload(answer); });
    if (client)
        connect(client, &PortalClient::changed, this, &HashtagEditor::render);
    render();
    m_edits = new UnsavedEdits(this, [this]() -> QByteArray { return m_ready ? QByteArray(m_title->text().toUtf8() + '\n') : QByteArray(); });
    if (hashtagId)
        load();
}

HashtagEditor::~HashtagEditor() = default;

KitButton *HashtagEditor::saveButton() const
{
    return m_footer->mainButton();
}

QAbstractButton *HashtagEditor::reloadButton() const
{
    return m_places->current() ? m_footer->answer()->retryButton() : m_loadState->retryButton();
}

bool HashtagEditor::allowed() const
{
    return m_client && sessionOwner(m_client) == m_owner
        && m_client->adminAllows(m_hashtagId ? Permission::hashtagsEdit : Permission::hashtagsAdd);
}

void HashtagEditor::render()
{
    const bool permitted = allowed();
    m_gate->setLoading(m_loading && permitted);
    m_form->setVisible(permitted);
    m_denied->setVisible(!permitted);
    m_title->setVisible(!m_loading);
    m_title->setEnabled(!m_saving);
    // A failure is told where the user acted, with the way to read the hashtag again.
    const bool reloadable = m_error && m_hashtagId && !m_saving;
    const bool atFooter = m_places->show(m_saving, m_error, reloadable, std::nullopt) != nullptr;
    if (m_loading)
        m_loadState->showLoading();
    else if (m_error && !atFooter)
        m_loadState->showFailure(*m_error);
    else
        m_loadState->clear();
    m_loadState->setVisible(m_loading || (m_error && !atFooter));
    if (QAbstractButton *reload = m_loadState->retryButton())
        reload->setVisible(reloadable);
    m_footer->answer()->retryButton()->setEnabled(!m_loading);
    m_footer->setState(m_saving, !m_loading && m_ready);
}

QCoro::Task<> HashtagEditor::load()
{
    if (!allowed() || !m_hashtagId)
        co_return;
    m_loading = true;
    m_error.reset();
    render();
    QPointer<HashtagEditor> self(this);
    bool failed = false;
    try {
        const QueryItems query{{u"id"_s, QString::number(*m_hashtagId)}};
        const QJsonValue reply = co_await m_client->read(editorial::endpoints::hashtag, query);
        if (self && allowed()) {
            if (!reply.isObject() || !reply.toObject().value(u"title"_s).isString())
                throw PortalFailure(QString());
            m_title->setText(reply.toObject().value(u"title"_s).toString());
            m_ready = true;
            m_edits->reset();
        }
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        m_error = u"دریافت برچسب انجام نشد؛ دوباره تلاش کنید."_s;
    m_loading = false;
    render();
    Q_EMIT settled();
}

void HashtagEditor::setSaving(bool saving)
{
    m_saving = saving;
    if (PageNavigator *navigator = PageNavigator::of(this))
        navigator->setBusy(this, saving);
    render();
}

QCoro::Task<> HashtagEditor::save()
{
    if (m_saving || m_loading || !m_ready || !allowed())
        co_return;
    // A save is answered at its footer.
    m_places->takenAt(m_footer->answer());
    const QString title = m_title->text().trimmed();
    m_title->setErrorText(title.isEmpty() ? u"عنوان را وارد کنید."_s : QString());
    if (title.isEmpty()) {
        ScrollHold::refuse(m_title);
        co_return;
    }
    m_error.reset();
    setSaving(true);
    OrderedJson body = OrderedJson::object();
    if (m_hashtagId)
        body["id"] = *m_hashtagId;
    body["title"] = title.toStdString();
    QPointer<HashtagEditor> self(this);
    try {
        const Endpoint &save = m_hashtagId ? editorial::endpoints::updateHashtag : editorial::endpoints::createHashtag;
        const QJsonValue answer = co_await m_client->submitOrdered(save, orderedJsonText(body));
        if (!self)
            co_return;
        if (answer == QJsonValue(false))
            throw PortalFailure(QString());
        if (allowed()) {
            setSaving(false);
            m_edits->reset();
            Q_EMIT closedWith(true);
            closePage(this);
            co_return;
        }
    } catch (...) {
        // Whatever the outcome, the same save may be sent again: a title is applied once.
        if (self)
            m_error = u"ذخیره تأیید نشد؛ عنوان تکراری و اتصال را بررسی کنید."_s;
    }
    if (self)
        setSaving(false);
}

} // namespace korvath

#include "editorial/hashtag_editor.h"

#include "admin_console/page_closing.h"
#include "core/kit/busy_button_label.h"
#include "core/kit/form_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/loading_feedback.h"
#include "core/kit/page_loading_gate.h"
#include "core/kit/page_navigator.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/unsaved_edits.h"
#include "core/kit/vesk_surface.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/text/ordered_json.h"

#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

HashtagEditor::HashtagEditor(PortalClient *client, std::optional<qint64> hashtagId, QString owner, QWidget *parent)
    : TaxonomyEditorPage(parent), m_client(client), m_hashtagId(hashtagId), m_owner(std::move(owner)),
      m_ready(!hashtagId), m_host(new QWidget), m_title(new FormTextField(u"عنوان برچسب"_s)),
      m_saveButton(new FilledButton), m_reload(new TextButton(u"دریافت دوباره"_s))
{
    setObjectName(u"hashtag-editor"_s);
    QVBoxLayout *layout = TaxonomyListPage::brandedFrame(this, hashtagId ? u"ویرایش برچسب"_s : u"برچسب جدید"_s, m_host);
    m_gate = new PageLoadingGate(false, new VeskSurface(m_host, true), u"در حال آماده‌سازی صفحه"_s);
    layout->addWidget(m_gate, 1);
    m_title->setTextDirection(Qt::RightToLeft);
    m_title->setMaxLength(50);
    m_reload->setIconName(u"round/refresh"_s);

    QPointer<HashtagEditor> self(this);
    connect(m_saveButton, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->save();
    });
    connect(m_reload, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->load();
    });
    if (client)
        connect(client, &PortalClient::changed, this, &HashtagEditor::render);
    render();
    m_edits = new UnsavedEdits(this, [this]() -> QByteArray { return m_ready ? QByteArray(m_title->text().toUtf8() + '\n') : QByteArray(); });
    if (hashtagId)
        load();
}

HashtagEditor::~HashtagEditor()
{
    deleteDetached({m_title, m_saveButton, m_reload});
}

bool HashtagEditor::allowed() const
{
    return m_client && sessionOwner(m_client) == m_owner && m_client->adminAllows(m_hashtagId ? 1022 : 1021);
}

void HashtagEditor::render()
{
    m_gate->setLoading(m_loading && allowed());
    for (QWidget *kept : QList<QWidget *>{m_title, m_saveButton, m_reload})
        kept->setParent(nullptr);
    delete m_content;
    auto *content = new QWidget;
    m_content = content;
    m_host->layout()->addWidget(content);
    QVBoxLayout *column = TaxonomyListPage::bodyColumn(this, content, allowed(), 12);
    if (!column)
        return;
    if (m_loading) {
        column->addWidget(new LoadingFeedback(u"در حال دریافت برچسب…"_s));
    } else {
        m_title->setEnabled(!m_saving);
        column->addWidget(m_title);
    }
    if (m_error) {
        auto *error = new TextBlock(*m_error);
        error->setObjectName(u"hashtag-error"_s);
        error->setColor([](const Theme &theme) { return theme.colors.error; });
        column->addWidget(error);
        if (m_hashtagId && !m_saving) {
            m_reload->setEnabled(!m_loading);
            column->addWidget(m_reload, 0, Qt::AlignRight);
        }
    }
    m_saveButton->setEnabled(!m_saving && !m_loading && m_ready);
    if (m_saving) {
        m_saveButton->setContent(new BusyButtonLabel(u"در حال ذخیره…"_s));
    } else {
        m_saveButton->setContent(nullptr);
        m_saveButton->setText(u"ذخیره برچسب"_s);
    }
    column->addWidget(m_saveButton);
    column->addStretch(1);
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
        const QJsonValue reply = co_await m_client->read(u"Hashtag/Get"_s, true, std::nullopt, query);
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
    const QString title = m_title->text().trimmed();
    m_title->setErrorText(title.isEmpty() ? u"عنوان را وارد کنید."_s : QString());
    if (title.isEmpty())
        co_return;
    m_error.reset();
    setSaving(true);
    OrderedJson body = OrderedJson::object();
    if (m_hashtagId)
        body["id"] = *m_hashtagId;
    body["title"] = title.toStdString();
    QPointer<HashtagEditor> self(this);
    try {
        const QString action = m_hashtagId ? u"Hashtag/Update"_s : u"Hashtag/Create"_s;
        const QJsonValue answer = co_await m_client->submitOrdered(action, orderedJsonText(body));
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

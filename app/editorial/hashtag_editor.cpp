/*
 * Fills in the shared taxonomy editor for a form with a single title field. hashtagForm supplies
 * the texts, permissions and endpoints, and the overrides supply the rest: reading the hashtag,
 * checking the title, building the body to save and showing the state. The base class holds that
 * state (loading, error, saving, uncertain), and the overrides only query it. A read failure shows
 * either in the line under the title or at the footer, and places() keeps track of which.
 */
#include "editorial/hashtag_editor.h"

#include "admin_console/action_answer.h"
#include "admin_console/answer_places.h"
#include "admin_console/editor_footer.h"
#include "core/kit/form_text_field.h"
#include "core/kit/load_state_view.h"
#include "core/net/permissions.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/text/ordered_json.h"
#include "editorial/editorial_endpoints.h"
#include "editorial/taxonomy_list_page.h"

#include <QPointer>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

TaxonomyFormShape hashtagForm()
{
    TaxonomyFormShape shape;
    shape.objectName = u"hashtag-editor"_s;
    shape.newTitle = u"برچسب جدید"_s;
    shape.editTitle = u"ویرایش برچسب"_s;
    shape.addPermission = Permission::hashtagsAdd;
    shape.editPermission = Permission::hashtagsEdit;
    shape.create = &editorial::endpoints::createHashtag;
    shape.update = &editorial::endpoints::updateHashtag;
    shape.saveLabel = u"ذخیره برچسب"_s;
    shape.backLabel = TaxonomyEditorPage::checkListLabel();
    shape.loadFailedText = u"دریافت برچسب انجام نشد؛ دوباره تلاش کنید."_s;
    // A save the server may have applied is not sent again: a new title sent twice meets its
    // own first copy, refused as taken. The list, read again, shows what it holds.
    shape.saveRules.words = [](const GuardedWrite::Failure &failure) {
        return failure.outcomeUnknown ? TaxonomyEditorPage::uncertainSaveText()
                                      : u"ذخیره تأیید نشد؛ عنوان تکراری و اتصال را بررسی کنید."_s;
    };
    return shape;
}

} // namespace

HashtagEditor::HashtagEditor(PortalClient *client, std::optional<qint64> hashtagId, std::optional<QString> owner,
                             QWidget *parent)
    : TaxonomyEditorPage(client, hashtagId, std::move(owner), hashtagForm(), parent), m_hashtagId(hashtagId),
      m_title(new FormTextField(u"عنوان برچسب"_s)),
      m_loadState(new LoadStateView(TaxonomyListPage::loadLook(u"در حال دریافت برچسب…"_s)))
{
    m_title->setTextDirection(Qt::RightToLeft);
    m_title->setMaxLength(50);

    QVBoxLayout *column = this->column();
    column->addWidget(m_title);
    // The read's line stands where the title will, which shows only once read.
    column->addWidget(m_loadState);

    QPointer<HashtagEditor> self(this);
    // Read again from where the failure is told, which tells the next one.
    auto reload = [self](ActionAnswer *at) {
        if (!self)
            return;
        self->places()->takenAt(at);
        self->reloadByUser();
    };
    // A null place stands for the line under the title; the footer's button passes its own answer
    // instead. reloadButton() tells the two apart by the same rule.
    connect(m_loadState, &LoadStateView::retryRequested, this, [reload] { reload(nullptr); });
    connect(footer()->answer()->makeRetry(u"دریافت دوباره"_s), &QAbstractButton::clicked, this,
            [reload, answer = footer()->answer()] { reload(answer); });
    // Comes last, once the fields and connections that the overrides use exist. Called from the
    // base constructor, it could not reach the overrides of this class.
    start();
}

HashtagEditor::~HashtagEditor() = default;

QAbstractButton *HashtagEditor::reloadButton() const
{
    return places()->current() ? footer()->answer()->retryButton() : m_loadState->retryButton();
}

// A new hashtag has no id, so there is nothing to read again.
bool HashtagEditor::offersReload() const
{
    // After an unknown outcome the way to check is the list.
    return error() && m_hashtagId && !saving() && !uncertain();
}

QByteArray HashtagEditor::formSnapshot() const
{
    // Takes the text as typed, while saveBody trims it: a space added after "news" changes the
    // snapshot but not the title sent.
    return QByteArray(m_title->text().toUtf8() + '\n');
}

void HashtagEditor::refreshFields()
{
    m_title->setVisible(ready());
    m_title->setEnabled(!saving() && !uncertain());
}

void HashtagEditor::refreshReadState(bool atFooter)
{
    // A failure is told where the user acted, with the way to read the hashtag again.
    const bool reloadable = offersReload();
    // Loading goes before an error, so an earlier failure is not shown during a new read. A
    // failure told at the footer leaves this line empty and hidden.
    if (loading())
        m_loadState->showLoading();
    else if (error() && !atFooter)
        m_loadState->showFailure(*error());
    else
        m_loadState->clear();
    m_loadState->setVisible(loading() || (error() && !atFooter));
    // This button may be null; the footer's is made in the constructor by makeRetry and is used
    // without a check.
    if (QAbstractButton *reload = m_loadState->retryButton())
        reload->setVisible(reloadable);
    footer()->answer()->retryButton()->setEnabled(!loading());
}

// Needs an id, which it dereferences unchecked, so it must not run for a new hashtag.
QCoro::Task<bool> HashtagEditor::read()
{
    QPointer<HashtagEditor> self(this);
    const QueryItems query{{u"id"_s, QString::number(*m_hashtagId)}};
    const QJsonValue reply = co_await client()->read(editorial::endpoints::hashtag, query);
    // The editor may be destroyed during the wait, so `self` is tested before any member is used.
    // On false the title field stays as it was.
    if (!self || !allowed())
        co_return false;
    // Checked before the field is written: a reply of another shape counts as a failed read and
    // does not overwrite the title.
    if (!reply.isObject() || !reply.toObject().value(u"title"_s).isString())
        throw PortalFailure(QString());
    m_title->setText(reply.toObject().value(u"title"_s).toString());
    co_return true;
}

QWidget *HashtagEditor::firstInvalid()
{
    // A title of spaces alone counts as missing. The error text is set on both outcomes, so a
    // valid title clears an earlier message.
    const bool missing = m_title->text().trimmed().isEmpty();
    m_title->setErrorText(missing ? u"عنوان را وارد کنید."_s : QString());
    return missing ? m_title : nullptr;
}

QByteArray HashtagEditor::saveBody() const
{
    OrderedJson body = OrderedJson::object();
    // Only an existing hashtag sends an id: renaming number 7 to " news " gives id 7 and title
    // "news", creating it gives the title alone.
    if (m_hashtagId)
        body["id"] = *m_hashtagId;
    body["title"] = m_title->text().trimmed().toStdString();
    return orderedJsonText(body);
}

} // namespace korvath

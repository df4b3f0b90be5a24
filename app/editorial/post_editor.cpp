#include "editorial/post_editor.h"

#include "admin_console/action_answer.h"
#include "admin_console/collapsible_section.h"
#include "admin_console/editor_footer.h"
#include "admin_console/page_closing.h"
#include "core/kit/aspect_box.h"
#include "core/kit/dialog_service.h"
#include "core/kit/focus.h"
#include "core/kit/form_text_field.h"
#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/kit_dialog.h"
#include "core/kit/network_artwork.h"
#include "core/kit/request_state.h"
#include "core/kit/switch_button.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/unsaved_edits.h"
#include "core/net/permissions.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/text/json_values.h"
#include "core/text/ordered_json.h"
#include "editorial/article_editor_controller.h"
#include "editorial/article_rich_editor.h"
#include "editorial/editor_text_area.h"
#include "editorial/editorial_endpoints.h"
#include "editorial/editorial_lookup.h"
#include "editorial/editorial_rows.h"
#include "editorial/media_library.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

struct PostField
{
    const char16_t *key;
    const char16_t *label;
    int lines;
    bool required;
    bool optional; // in the "اطلاعات تکمیلی" section
};

const PostField postFields[] = {
    {u"title", u"عنوان", 1, true, false},
    {u"lead", u"لید خبر", 2, true, false},
    {u"overTitle", u"روتیتر", 1, false, true},
    {u"subTitle", u"زیرتیتر", 1, false, true},
    {u"source", u"منبع", 1, false, true},
    {u"seoTitle", u"عنوان سئو", 1, false, true},
    {u"seoKeyword", u"کلیدواژه‌های سئو", 1, false, true},
    {u"seoDescription", u"توضیح سئو", 1, false, true},
};

// A whole number from 1 to 3, else the fallback.
int choiceOf(const QJsonValue &value, int fallback)
{
    const std::optional<qint64> number = jsonWholeNumber(value);
    return number && *number >= 1 && *number <= 3 ? int(*number) : fallback;
}

// A labelled drop-down of numbered choices.
QWidget *choiceBox(const QString &label, const QList<std::pair<int, QString>> &choices, int current, QComboBox **out)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *title = new TextBlock(label);
    title->setTextStyle(currentTheme().labelLarge);
    column->addWidget(title);
    auto *box = new QComboBox;
    box->setAccessibleName(label);
    for (const auto &[value, text] : choices)
        box->addItem(text, value);
    box->setCurrentIndex(qMax(0, box->findData(current)));
    column->addWidget(box);
    *out = box;
    return holder;
}

} // namespace

const QString &PostEditor::bodyEmptyText()
{
    static const QString text = u"متن مطلب را وارد کنید."_s;
    return text;
}

const QString &PostEditor::choicesMissingText()
{
    static const QString text = u"تصویر شاخص، دسته‌بندی و هشتگ را انتخاب کنید."_s;
    return text;
}

PostEditor::PostEditor(PortalClient *client, const QJsonObject &post, QWidget *parent)
    : QWidget(parent), m_client(client), m_post(post),
      m_body(new ArticleEditorController(post.value(u"content"_s).toString(), this)),
      m_categoryIds(new IdSelection(editorialIds(post.value(u"postCategories"_s)), this)),
      m_hashtagIds(new IdSelection(editorialIds(post.value(u"postHashtags"_s)), this))
{
    setObjectName(u"post-editor"_s);
    m_imagePath = jsonTextForm(post.value(u"imageUrl"_s));
    m_status = choiceOf(post.value(u"status"_s), 1);
    m_priority = choiceOf(post.value(u"priority"_s), 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    addImagePicker(column);

    const QList<QWidget *> optionalFields = addTexts(column, post);

    ArticleRichEditorOptions options;
    options.allowImages = allows(Permission::mediaView) || allows(Permission::mediaUpload);
    QPointer<PostEditor> self(this);
    QPointer<PortalClient> guard(client);
    options.chooseImage = [self, guard] { return chooseCmsImage(self, guard); };
    m_bodyEditor = new ArticleRichEditor(m_body, client, options);
    column->addWidget(m_bodyEditor);

    auto *sectionTitle = new TextBlock(u"اطلاعات تکمیلی"_s);
    sectionTitle->setTextStyle(currentTheme().titleSmall);
    column->addWidget(new CollapsibleSection(sectionTitle, optionalFields, false));

    m_categoryLookup = new EditorialLookup(client, u"دسته‌بندی"_s, m_categoryIds, true, true,
                                           post.value(u"postCategories"_s).toArray());
    column->addWidget(m_categoryLookup);
    m_hashtagLookup = new EditorialLookup(client, u"هشتگ"_s, m_hashtagIds, true, false, post.value(u"postHashtags"_s).toArray());
    column->addWidget(m_hashtagLookup);

    addChoices(column);

    auto *commentRow = new QHBoxLayout;
    auto *commentLabel = new TextBlock(u"ثبت دیدگاه"_s);
    commentLabel->setTextStyle(currentTheme().bodyLarge);
    commentRow->addWidget(commentLabel, 1);
    m_comments = new SwitchButton(u"ثبت دیدگاه"_s);
    m_comments->setChecked(post.value(u"commentStatus"_s) == QJsonValue(true));
    commentRow->addWidget(m_comments);
    column->addLayout(commentRow);

    m_footer = new EditorFooter(u"ذخیرهٔ مطلب"_s, QString(), QString());
    m_footer->answer()->setBusyWords(u"در حال ذخیرهٔ مطلب؛ کمی صبر کنید…"_s);
    connect(m_footer, &EditorFooter::mainClicked, this, [self] {
        if (self)
            self->save();
    });
    column->addWidget(m_footer);

    showImage();
    refresh();
    watchEdits();
}

// The featured picture, and the button that chooses it for those who may use the media library.
void PostEditor::addImagePicker(QVBoxLayout *column)
{
    m_imageFrame = new QWidget;
    auto *imageLayout = new QVBoxLayout(m_imageFrame);
    imageLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_imageFrame);
    if (allows(Permission::mediaView) || allows(Permission::mediaUpload)) {
        m_imageButton = new OutlinedButton(u"انتخاب تصویر شاخص"_s);
        m_imageButton->setIconName(u"round/image"_s);
        QPointer<PostEditor> self(this);
        connect(m_imageButton, &QAbstractButton::clicked, this, [self] {
            if (self)
                self->selectImage();
        });
        column->addWidget(m_imageButton, 0, Qt::AlignRight);
    }
}

// A field for each text of the post: the main ones go in the column, the optional ones are
// returned for their section.
QList<QWidget *> PostEditor::addTexts(QVBoxLayout *column, const QJsonObject &post)
{
    QList<QWidget *> optionalFields;
    for (const PostField &shape : postFields) {
        const QString key = QString::fromUtf16(shape.key);
        auto *field = new FormTextField(QString::fromUtf16(shape.label), shape.lines);
        field->setTextDirection(Qt::RightToLeft);
        field->setText(jsonTextForm(post.value(key)));
        m_fields.insert(key, field);
        if (shape.optional)
            optionalFields.append(field);
        else
            column->addWidget(field);
    }
    return optionalFields;
}

// The publication status and priority side by side.
void PostEditor::addChoices(QVBoxLayout *column)
{
    auto *choices = new QHBoxLayout;
    choices->setSpacing(12);
    choices->addWidget(choiceBox(u"وضعیت انتشار"_s, {{1, u"پیش‌نویس"_s}, {2, u"منتشرشده"_s}, {3, u"بایگانی"_s}}, m_status,
                                 &m_statusBox));
    choices->addWidget(choiceBox(u"اولویت"_s, {{1, u"عادی"_s}, {2, u"مهم"_s}, {3, u"فوری"_s}}, m_priority, &m_priorityBox));
    column->addLayout(choices);
    connect(m_statusBox, &QComboBox::currentIndexChanged, this, [this] {
        m_status = m_statusBox->currentData().toInt();
        refresh();
    });
    connect(m_priorityBox, &QComboBox::currentIndexChanged, this, [this] { m_priority = m_priorityBox->currentData().toInt(); });
}

// What counts as an unsaved edit: the save's body and the texts as typed, checked again when
// the categories or hashtags change.
void PostEditor::watchEdits()
{
    m_edits = new UnsavedEdits(this, [this]() -> QByteArray {
        QByteArray form = saveBody();
        // The texts as typed, spaces included.
        for (const PostField &shape : postFields)
            form += '\0' + m_fields.value(QString::fromUtf16(shape.key))->text().toUtf8();
        return form;
    });
    connect(m_categoryIds, &IdSelection::changed, m_edits, &UnsavedEdits::check);
    connect(m_hashtagIds, &IdSelection::changed, m_edits, &UnsavedEdits::check);
}

PostEditor::~PostEditor()
{
    // The body's editor goes before the body it edits.
    delete m_bodyEditor;
    m_body->dispose();
}

KitButton *PostEditor::saveButton() const
{
    return m_footer->mainButton();
}

bool PostEditor::allows(qint64 permission) const
{
    return m_client && m_client->adminAllows(permission);
}

void PostEditor::setImagePath(const QString &path)
{
    m_imagePath = path;
    showImage();
    if (m_edits)
        m_edits->check();
}

void PostEditor::showImage()
{
    delete m_artwork;
    const std::optional<QUrl> address = m_client && !m_imagePath.isEmpty() ? m_client->imageUri(m_imagePath) : std::nullopt;
    m_imageFrame->setVisible(address.has_value());
    if (!address)
        return;
    NetworkArtwork::Options options;
    options.fit = ArtworkFit::Cover;
    options.cacheWidth = 800;
    options.errorBuilder = [] {
        return new IconView(u"round/broken_image"_s, 40, [](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    };
    m_artwork = new NetworkArtwork(address->toString(), options);
    auto *box = new AspectBox(m_artwork, 9.0 / 16.0);
    m_imageFrame->layout()->addWidget(box);
    connect(m_artwork, &QObject::destroyed, box, &QObject::deleteLater);
}

void PostEditor::setSaving(bool saving)
{
    m_saving = saving;
    refresh();
}

void PostEditor::setError(const QString &error)
{
    m_error = error;
    refresh();
}

void PostEditor::refresh()
{
    const bool editing = !m_saving;
    for (FormTextField *field : std::as_const(m_fields))
        field->setEnabled(editing);
    // Held back while saving, not taken away: a toolbar or a chip's delete control that went
    // would move the save button under the pointer.
    m_bodyEditor->setEnabled(editing);
    m_categoryLookup->setEnabled(editing);
    m_hashtagLookup->setEnabled(editing);
    m_statusBox->setEnabled(editing);
    m_priorityBox->setEnabled(editing);
    m_comments->setEnabled(editing);
    if (m_imageButton)
        m_imageButton->setEnabled(editing);
    m_footer->answer()->setBusy(m_saving);
    m_footer->answer()->setError(m_error.isEmpty() ? std::nullopt : std::optional<QString>(m_error));
    m_footer->setMain(m_status == 2 ? u"ذخیره و انتشار"_s : u"ذخیرهٔ مطلب"_s, QString());
    m_footer->setState(m_saving, true);
}

QWidget *PostEditor::firstInvalid()
{
    QWidget *first = nullptr;
    for (const PostField &shape : postFields) {
        FormTextField *field = m_fields.value(QString::fromUtf16(shape.key));
        const bool missing = shape.required && field->text().trimmed().isEmpty();
        field->setErrorText(missing ? u"این فیلد را تکمیل کنید."_s : QString());
        if (missing && !first)
            first = field;
    }
    return first;
}

void PostEditor::refuse(const QString &error, QWidget *field)
{
    setError(error);
    refuseAt(field);
}

QByteArray PostEditor::saveBody() const
{
    OrderedJson body = OrderedJson::object();
    if (m_post.contains(u"id"_s))
        body["id"] = toOrderedJson(m_post.value(u"id"_s));
    for (const PostField &shape : postFields) {
        const QString key = QString::fromUtf16(shape.key);
        body[key.toStdString()] = m_fields.value(key)->text().trimmed().toStdString();
    }
    body["content"] = m_body->value().toStdString();
    body["imageUrl"] = m_imagePath.toStdString();
    body["status"] = m_status;
    body["priority"] = m_priority;
    body["commentStatus"] = m_comments->isChecked();
    auto idArray = [](const QList<qint64> &ids) {
        OrderedJson array = OrderedJson::array();
        for (qint64 id : ids)
            array.push_back(id);
        return array;
    };
    body["categoryIds"] = idArray(m_categoryIds->ids());
    body["hashtagIds"] = idArray(m_hashtagIds->ids());
    body["authorIds"] = idArray(editorialIds(m_post.value(u"contentAuthors"_s), u"authorId"_s));
    body["relatedPostIds"] = idArray(editorialIds(m_post.value(u"relatedPosts"_s)));
    for (const char *key : {"fileAttachments", "surveyIds"}) {
        const QJsonValue value = m_post.value(QLatin1String(key));
        body[key] = value.isUndefined() ? OrderedJson::array() : toOrderedJson(value);
    }
    for (const char *key : {"publishDate", "expireDate"}) {
        const QJsonValue value = m_post.value(QLatin1String(key));
        body[key] = value.isUndefined() ? OrderedJson(nullptr) : toOrderedJson(value);
    }
    return orderedJsonText(body);
}

QCoro::Task<> PostEditor::selectImage()
{
    if (m_saving || !m_client)
        co_return;
    QPointer<PostEditor> self(this);
    const std::optional<QString> path = co_await chooseCmsImage(this, m_client);
    if (self && path)
        setImagePath(*path);
}

QCoro::Task<> PostEditor::save()
{
    if (m_saving || !m_client || !allows(isNew() ? Permission::postsAdd : Permission::postsEdit))
        co_return;
    if (QWidget *invalid = firstInvalid()) {
        refuseAt(invalid);
        co_return;
    }
    if (m_body->isEmpty()) {
        refuse(bodyEmptyText(), m_bodyEditor->area());
        co_return;
    }
    // The first choice missing, in the form's order.
    QWidget *missing = nullptr;
    if (m_imagePath.isEmpty())
        missing = m_imageButton ? static_cast<QWidget *>(m_imageButton) : m_categoryLookup;
    else if (m_categoryIds->ids().isEmpty())
        missing = m_categoryLookup;
    else if (m_hashtagIds->ids().isEmpty())
        missing = m_hashtagLookup;
    if (missing) {
        refuse(choicesMissingText(), missing);
        co_return;
    }
    m_error.clear();
    setSaving(true);
    QPointer<PostEditor> self(this);
    if (m_body->changed() && m_body->hasComplexHtml()) {
        auto *dialog = new KitDialog(u"بررسی قالب مطلب"_s, this);
        dialog->setMessage(u"این مطلب جدول یا رسانهٔ جاسازی‌شده دارد. ذخیرهٔ ویرایش بصری ممکن است قالب این بخش‌ها را تغییر دهد. "
                           "تغییرات ذخیره شوند؟"_s);
        dialog->addAction(new TextButton(u"بازگشت به ویرایش"_s), 0);
        dialog->addAction(new FilledButton(u"ذخیرهٔ تغییرات"_s), 1);
        const int answer = co_await DialogService::current().showOnce(this, dialog);
        if (!self)
            co_return;
        if (answer != 1) {
            setSaving(false);
            co_return;
        }
    }
    try {
        const Endpoint &save = isNew() ? editorial::endpoints::createPost : editorial::endpoints::updatePost;
        co_await m_client->submitOrdered(save, saveBody());
        if (!self)
            co_return;
        setSaving(false);
        m_edits->reset();
        Q_EMIT saved();
        co_return;
    } catch (const PortalFailure &failure) {
        if (self && failure.outcomeUnknown())
            noteOutcomeUnknown(this);
        if (self)
            m_error = failure.userMessage();
    } catch (...) {
        if (self)
            m_error = RequestState::generalFailureText();
    }
    if (self)
        setSaving(false);
}

} // namespace korvath

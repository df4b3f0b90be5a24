/*
 * Runs the form that creates or changes a short-news item. The constructor builds the widgets once
 * and then calls load(), which fetches the settings and, for an edit, the current item, and fills
 * the form from them. Later changes of state end in refresh(), which redraws from the members and
 * emits changed() so that the unsaved-edits check runs. save() validates, sends body() with a
 * request id through the guarded write and closes the page on success. Account ownership is asked
 * again after the waits, because the account may change while a reply is under way.
 */
#include "vantra/vantra_editor_page.h"

#include "admin_console/action_answer.h"
#include "admin_console/answer_places.h"
#include "admin_console/editor_footer.h"
#include "core/kit/aspect_box.h"
#include "core/kit/focus.h"
#include "core/kit/form_text_field.h"
#include "core/kit/length_limit.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/layout_emptying.h"
#include "core/kit/load_state_view.h"
#include "core/kit/network_artwork.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_notice.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/request_state.h"
#include "core/kit/rounded_surface.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/unsaved_edits.h"
#include "core/net/account_binding.h"
#include "core/net/permissions.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/net/request_id.h"
#include "editorial/editorial_lookup.h"
#include "editorial/media_library.h"
#include "vantra/vantra_box.h"
#include "vantra/vantra_endpoints.h"
#include "vantra/vantra_immediate_dispatch.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace korvath {

namespace {

constexpr int vantraDefaultMaximum = 300;
constexpr int vantraTitleLimit = 200;
constexpr int vantraMaxHashtags = 10;
// A failed save says what the portal said, and that the form is kept; a repeat of the same
// body is applied once. The words are a QString, not the string builder of the sum, which would
// outlive the strings it adds.
const GuardedWrite::Rules vantraSaveRules{
    .words = [](const GuardedWrite::Failure &failure) -> QString {
        return failure.said.value_or(RequestState::generalFailureText()) + u" اطلاعات فرم حفظ شده است."_s;
    },
    .uncertainty = GuardedWrite::Uncertainty::Never};

// A coroutine, so the throw for a missing client surfaces where the task is awaited, not at the
// call. The parameters are taken by value because the frame has to own them across the wait.
QCoro::Task<QJsonValue> vantraEditorRead(QPointer<PortalClient> client, Endpoint endpoint, std::optional<QueryItems> query)
{
    if (!client)
        throw std::runtime_error("no client");
    co_return co_await client->read(endpoint, query);
}

QCoro::Task<QJsonValue> vantraEditorSubmit(QPointer<PortalClient> client, Endpoint endpoint, QJsonObject body)
{
    if (!client)
        throw std::runtime_error("no client");
    co_return co_await client->submit(endpoint, body);
}

// The picture's square preview, its corners rounded by 12.
class VantraRoundedPreview : public AspectBox
{
public:
    explicit VantraRoundedPreview(QWidget *child) : AspectBox(child, 1.0) {}

protected:
    // A mask does not follow the widget's size by itself, so the rounded outline is cut anew at
    // each resize.
    void resizeEvent(QResizeEvent *event) override
    {
        AspectBox::resizeEvent(event);
        QPainterPath outline;
        outline.addRoundedRect(QRectF(rect()), 12, 12);
        setMask(QRegion(outline.toFillPolygon().toPolygon()));
    }
};

} // namespace

// The order matters: load() runs refresh() before its first wait, and refresh() uses the text
// fields, the picker, the footer and the answer places without null checks. They must therefore
// exist by the last line.
VantraEditorPage::VantraEditorPage(PortalClient *client, std::optional<VantraNews> item, QWidget *parent)
    : QWidget(parent), m_client(client), m_account(new AccountBinding(client, this)), m_opened(std::move(item)),
      m_hashtags(new IdSelection({}, this)), m_write({.owner = this, .show = [this] { refresh(); }}, vantraSaveRules)
{
    setLayoutDirection(Qt::RightToLeft);
    // A new item starts as published (2) for an account that may publish and as a draft (1)
    // otherwise. An edit takes over the stored item's status once load() has it.
    m_status = m_client && m_client->adminAllows(Permission::shortNewsPublish) ? 2 : 1;
    auto *holder = new QWidget;
    m_body = new QVBoxLayout(holder);
    m_body->setContentsMargins(0, 0, 0, 0);
    PortalPageChrome::pageFrame(this, m_opened ? u"ویرایش ونترا وسک"_s : u"ونترا تازه"_s, holder, {.patternedBar = false});

    const Theme &theme = currentTheme();
    m_form = new QWidget;
    m_formColumn = new QVBoxLayout(m_form);
    m_formColumn->setContentsMargins(18, 18, 18, 18);
    m_formColumn->setSpacing(0);
    m_text = new FormTextField(u"متن خبر *"_s, 6);
    m_text->setTextDirection(Qt::RightToLeft);
    // The portal counts the text in user-perceived characters; the count shows all along.
    m_text->lengthLimit()->setUnit(LengthLimit::Unit::Characters);
    m_text->lengthLimit()->setCount(LengthLimit::Count::Always);
    // No settings are there yet, so this sets the default of 300; load() replaces it with the
    // portal's limit.
    m_text->setMaxLength(maximum());
    m_formColumn->addWidget(m_text);
    m_formColumn->addSpacing(16);
    m_title = new FormTextField(u"عنوان"_s);
    m_title->setMaxLength(vantraTitleLimit);
    // The title counts its characters against the limit all along.
    m_title->lengthLimit()->setCount(LengthLimit::Count::Always);
    m_formColumn->addWidget(m_title);
    m_formColumn->addSpacing(12);
    m_pictureBox = new RoundedSurface(vantraBoxLook(0.3));
    // The box needs this layout from the start: refresh() casts it, empties it and fills it again.
    new QVBoxLayout(m_pictureBox);
    m_formColumn->addWidget(m_pictureBox);
    m_formColumn->addSpacing(12);
    // Until the item is read, the picker knows the hashtags of the item as it was opened; load()
    // puts in one that knows the current ones.
    placeHashtagPicker(m_opened ? m_opened->hashtags() : QList<QJsonObject>());
    // Without the permission m_statusChoice stays null, and refresh() skips it.
    if (m_client && m_client->adminAllows(Permission::shortNewsPublish)) {
        m_formColumn->addSpacing(16);
        auto *label = new TextBlock(u"وضعیت"_s);
        label->setTextStyle(theme.labelLarge);
        m_formColumn->addWidget(label);
        m_formColumn->addSpacing(6);
        auto *choice = new QComboBox;
        choice->setAccessibleName(u"وضعیت"_s);
        choice->addItem(u"پیش‌نویس"_s, 1);
        choice->addItem(u"منتشرشده"_s, 2);
        // `activated` fires on the user's choice and not on setCurrentIndex(), so refresh() can
        // set the index without coming back through setStatus().
        connect(choice, &QComboBox::activated, this, [this, choice](int index) { setStatus(choice->itemData(index).toInt()); });
        m_statusChoice = choice;
        m_formColumn->addWidget(choice);
    }
    m_formColumn->addSpacing(20);
    // The save is answered at its button.
    m_footer = new EditorFooter(u"ذخیره"_s, u"round/save"_s, QString());
    m_places = new AnswerPlaces(nullptr, this);
    m_places->add(m_footer->answer());
    connect(m_footer, &EditorFooter::mainClicked, this, [this] { save(); });
    m_formColumn->addWidget(m_footer);
    m_formColumn->addSpacing(20);
    m_formColumn->addStretch(1);

    // The snapshot that edits are compared by. body() trims the title and the text, so the raw
    // strings are put over them here and an added space counts as a change too.
    m_edits = new UnsavedEdits(this, [this]() -> QByteArray {
        // An edit counts from the moment its item is in the form.
        if (m_opened && !m_loaded)
            return QByteArray();
        QJsonObject form = body();
        form.insert(u"title"_s, m_title->text());
        form.insert(u"text"_s, m_text->text());
        return QJsonDocument(form).toJson(QJsonDocument::Compact);
    });
    // A picked picture, a status and hashtags change the form from code.
    connect(this, &VantraEditorPage::changed, m_edits, &UnsavedEdits::check);
    connect(m_hashtags, &IdSelection::changed, m_edits, &UnsavedEdits::check);
    load();
}

bool VantraEditorPage::owns() const
{
    return m_account->holds();
}

// The settings' limit counts if it is a whole number from 1 to 100000; otherwise the default
// holds. So 500 gives 500, while 0, 100001 or a missing key gives 300.
int VantraEditorPage::maximum() const
{
    if (!m_settings)
        return vantraDefaultMaximum;
    const QJsonValue value = m_settings->value(u"maximumTextCharacters"_s);
    return vantraWholeNumber(value) && value.toInteger() > 0 && value.toInteger() <= 100000 ? int(value.toInteger())
                                                                                               : vantraDefaultMaximum;
}

// Does nothing while a save runs or the account no longer holds. A value other than 2 becomes 1,
// so 3 is stored as a draft.
void VantraEditorPage::setStatus(int status)
{
    if (m_write.isBusy() || !owns())
        return;
    m_status = status == 2 ? 2 : 1;
    refresh();
}

// An empty reference means no picture: refresh() then leaves out the preview and the remove
// button, and body() sends an empty imageUrl.
void VantraEditorPage::setPicture(const QString &reference)
{
    m_picture = reference;
    refresh();
}

QList<qint64> VantraEditorPage::hashtagIds() const
{
    return m_hashtags->ids();
}

void VantraEditorPage::setHashtagIds(const QList<qint64> &ids)
{
    m_hashtags->setIds(ids);
}

// The picker is replaced as a whole to give it new known rows. The chosen ids live in m_hashtags,
// which outlasts each picker, so replacing one does not lose the selection.
void VantraEditorPage::placeHashtagPicker(const QList<QJsonObject> &known)
{
    QJsonArray rows;
    for (const QJsonObject &tag : known)
        rows.append(tag);
    auto *picker = new EditorialHashtagLookup(m_client, m_hashtags, !m_write.isBusy() && owns(), rows);
    if (m_hashtagPicker) {
        // The position is read before the old picker leaves the layout; afterwards indexOf() would
        // give -1 and the new one would land at the end of the column.
        const int at = m_formColumn->indexOf(m_hashtagPicker);
        m_formColumn->removeWidget(m_hashtagPicker);
        m_hashtagPicker->deleteLater();
        m_formColumn->insertWidget(at, picker);
    } else {
        m_formColumn->addWidget(picker);
    }
    m_hashtagPicker = picker;
}

// Also the retry of a failed load. Errors from either read, or from checking the replies, meet in
// the outer catch, and the last two lines run after success and failure alike.
QCoro::Task<> VantraEditorPage::load()
{
    // The page can be destroyed during a wait, so this guard is asked before a member is touched
    // again.
    QPointer<VantraEditorPage> self(this);
    // Just an edit waits behind the placeholder. A new item's form can be typed in at once, while
    // canSave() stays false until the settings are there.
    m_loading = m_opened.has_value();
    m_write.setError(std::nullopt);
    // An earlier save may have taken the footer as the place of its answer; giving it up lets a
    // load's error appear above the form.
    m_places->takenAt(nullptr);
    refresh();
    try {
        // The settings and, for an edit, the item as it is now, side by side.
        QCoro::Task<QJsonValue> settingsLoad = vantraEditorRead(m_client, vantra::endpoints::settings, std::nullopt);
        // A task starts running when it is made, so the settings request is already out when the
        // item's is added. The optional stays empty for a new item.
        std::optional<QCoro::Task<QJsonValue>> itemLoad;
        if (m_opened)
            itemLoad.emplace(vantraEditorRead(m_client, vantra::endpoints::items,
                                        QueryItems{{u"id"_s, QString::number(m_opened->id())}, {u"pageCount"_s, u"1"_s}}));
        // Both are awaited whatever the first one did, so neither outlives the page unwatched.
        std::exception_ptr failed;
        QJsonValue settings;
        QJsonValue item;
        try {
            settings = co_await settingsLoad;
        } catch (...) {
            failed = std::current_exception();
        }
        // The second failure is dropped if the first read failed as well, so one message is shown,
        // the settings' own.
        if (itemLoad) {
            try {
                item = co_await *itemLoad;
            } catch (...) {
                if (!failed)
                    failed = std::current_exception();
            }
        }
        if (!self)
            co_return;
        if (failed)
            std::rethrow_exception(failed);
        if (owns()) {
            if (!settings.isObject())
                throw std::runtime_error("settings are not an object");
            m_settings = settings.toObject();
            // A text typed past the settings' limit before they came is kept and said, not cut.
            m_text->lengthLimit()->setLimit(maximum(), LengthLimit::Past::Kept);
            if (m_opened) {
                // The query names one id, so exactly one item must come back. None or several is
                // treated as a failure, which leaves m_loaded empty and saving off.
                const QList<VantraNews> items = vantraItems(item);
                if (items.size() != 1)
                    throw PortalFailure(RequestState::generalFailureText());
                m_loaded = items.first();
                m_status = m_loaded->published() ? 2 : 1;
                m_title->setText(m_loaded->title());
                // A stored text over a since lowered limit is shown whole; saving tells it.
                m_text->showStoredText(m_loaded->text());
                // Hashtags whose id is not a whole number are left out of the selection.
                QList<qint64> ids;
                for (const QJsonObject &tag : m_loaded->hashtags()) {
                    if (vantraWholeNumber(tag.value(u"id"_s)))
                        ids.append(tag.value(u"id"_s).toInteger());
                }
                setHashtagIds(ids);
                placeHashtagPicker(m_loaded->hashtags());
                m_picture = m_loaded->image();
                // Comes after the fields, hashtags and picture are filled, so that the item as
                // loaded is what later edits are measured against. Earlier, loading itself would
                // count as an edit.
                m_edits->reset();
            }
        }
    } catch (...) {
        if (!self)
            co_return;
        if (owns())
            m_write.setError(RequestState::failureMessage(std::current_exception()));
    }
    m_loading = false;
    refresh();
}

// A new item goes out with id 0 and an empty rowVersion. An edit uses the id and version that
// load() read, not those of the item the page was opened with, which may be older.
QJsonObject VantraEditorPage::body() const
{
    QJsonArray tags;
    for (qint64 id : m_hashtags->ids())
        tags.append(id);
    return QJsonObject{{u"id"_s, m_loaded ? m_loaded->id() : 0},
                       {u"rowVersion"_s, m_loaded ? m_loaded->version() : QString()},
                       {u"title"_s, m_title->text().trimmed()},
                       {u"text"_s, m_text->text().trimmed()},
                       {u"hashtagIds"_s, tags},
                       {u"imageUrl"_s, m_picture},
                       {u"status"_s, m_status}};
}

// Decides both whether the footer's button is enabled and whether save() goes ahead.
bool VantraEditorPage::canSave() const
{
    // An edit whose item did not load is never saved over it.
    return !m_write.isBusy() && owns() && m_settings && (!m_opened || m_loaded);
}

// Checks the form, settles the request id, sends, and closes the page. A failed check returns
// before anything is sent or the request id changes.
QCoro::Task<> VantraEditorPage::save()
{
    // canSave() does not look at m_loading, so a load still under way has to be ruled out
    // separately.
    if (m_loading || !canSave())
        co_return;
    // The trimmed text is measured because body() sends it trimmed. With a limit of 300, 300
    // characters followed by a line break pass, 301 are refused, and blanks alone count as empty.
    const QString trimmed = m_text->text().trimmed();
    if (trimmed.isEmpty() || LengthLimit::length(trimmed, LengthLimit::Unit::Characters) > maximum()) {
        m_text->setErrorText(u"متن خبر را در سقف مجاز وارد کنید."_s);
        refuseAt(m_text);
        co_return;
    }
    m_text->setErrorText({});
    // Set before the hashtag check, so that its error too is shown at the save button.
    m_places->takenAt(m_footer->answer());
    // Ten hashtags pass, eleven stop here.
    if (m_hashtags->ids().size() > vantraMaxHashtags) {
        m_write.setError(u"حداکثر ده هشتگ انتخاب کنید."_s);
        refresh();
        refuseAt(m_hashtagPicker);
        co_return;
    }
    // One request id per body: kept while the same body is sent again, renewed once it changed.
    QJsonObject request = body();
    // Copied before the request id goes in, so that the comparison covers the form's content
    // alone. If a save fails and is pressed again unchanged, the id stays; after one changed
    // letter a new id is made.
    QJsonObject sent = request;
    if (m_requestId.isEmpty() || sent != m_sentBody)
        m_requestId = newRequestId();
    m_sentBody = sent;
    request.insert(u"requestId"_s, m_requestId);
    QPointer<VantraEditorPage> self(this);
    // Shared with the success handler, which captures no page and so can store the reply even if
    // the page has gone by then.
    auto savedItem = std::make_shared<std::optional<VantraNews>>();
    // The reference, and the lambda's capture of it, stay valid because both endpoints are
    // namespace-level constants.
    const Endpoint &endpoint = m_opened ? vantra::endpoints::updateItem : vantra::endpoints::createItem;
    GuardedWrite::Send send = [client = m_client, &endpoint, request] { return vantraEditorSubmit(client, endpoint, request); };
    GuardedWrite::Success take = GuardedWrite::then([savedItem](const QJsonValue &reply) {
        if (!reply.isObject())
            throw std::runtime_error("saved item is not an object");
        *savedItem = VantraNews(reply.toObject());
    });
    QCoro::Task<bool> writing = m_write.run([this] { return owns(); }, std::move(send), std::move(take));
    const bool done = co_await writing;
    if (!self || !done)
        co_return;
    // Reached with a true result, for which the handler above has filled savedItem. The immediate
    // dispatch starts for a newly created item that the reply says is published; an edit does not
    // start it.
    if (!m_opened && (*savedItem)->published() && m_settings)
        VantraImmediateDispatch::of(m_client)->start(**savedItem, *m_settings);
    // The saved form becomes the new baseline before the page closes, so that it no longer counts
    // as edited.
    m_edits->reset();
    Q_EMIT saved();
    // Pops if this page is on top; otherwise the pop would close a different page.
    if (PageNavigator *navigator = PageNavigator::of(this); navigator && navigator->isCurrent(this))
        navigator->pop();
}

// A cancelled choice returns nullopt and leaves the picture as it was. The account is asked again
// afterwards, since the chooser may stay open for long.
QCoro::Task<> VantraEditorPage::choosePicture()
{
    if (m_write.isBusy() || !owns() || !m_client->adminAllows(Permission::mediaView))
        co_return;
    QPointer<VantraEditorPage> self(this);
    const std::optional<QString> chosen = co_await chooseCmsImage(this, m_client);
    if (self && chosen && owns())
        setPicture(*chosen);
}

// Brings the widgets in line with the members and may be called at any point after construction.
// The fields are kept and just switched on or off, while the picture box, the error notice and the
// placeholder are rebuilt each time.
void VantraEditorPage::refresh()
{
    const bool saving = m_write.isBusy();
    const std::optional<QString> &error = m_write.error();
    if (PageNavigator *navigator = PageNavigator::of(this))
        navigator->setBusy(this, saving);
    const bool editable = !saving && owns();
    m_text->setEnabled(editable);
    m_title->setEnabled(editable);
    m_hashtagPicker->setEnabledChoice(editable);
    if (m_statusChoice) {
        m_statusChoice->setEnabled(editable);
        m_statusChoice->setCurrentIndex(m_status == 2 ? 1 : 0);
    }
    m_footer->setState(saving, canSave());
    // A null result means that the footer did not take the error, so it has to be shown above the
    // form further down.
    const bool atFooter = m_places->show(saving, error, false, std::nullopt) != nullptr;

    // The picture box anew.
    auto *pictureLayout = static_cast<QVBoxLayout *>(m_pictureBox->layout());
    emptyLayout(pictureLayout);
    pictureLayout->setContentsMargins(14, 14, 14, 14);
    auto *heading = new TextBlock(u"تصویر خبر"_s);
    heading->setTextStyle(currentTheme().titleSmall);
    pictureLayout->addWidget(heading);
    // Without a client, a picture or a resolvable address there is no preview, but the buttons are
    // still placed.
    const std::optional<QUrl> address = m_client && !m_picture.isEmpty() ? m_client->imageUri(m_picture) : std::nullopt;
    if (address) {
        NetworkArtwork::Options options;
        options.decorative = true;
        options.fit = ArtworkFit::Contain;
        // A picture that fails to load leaves an empty square instead of an error mark.
        options.errorBuilder = [] { return new QWidget; };
        auto *preview = new NetworkArtwork(address->toString(), options);
        preview->setObjectName(u"vantra-picture"_s);
        pictureLayout->addSpacing(12);
        pictureLayout->addWidget(new VantraRoundedPreview(preview));
    }
    auto *buttons = new QWidget;
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 12, 0, 0);
    row->setSpacing(8);
    auto *choose = new OutlinedButton(u"انتخاب تصویر"_s);
    choose->setIconName(u"round/add_photo_alternate"_s);
    choose->setEnabled(editable && m_client && m_client->adminAllows(Permission::mediaView));
    connect(choose, &QAbstractButton::clicked, this, [this] { choosePicture(); });
    row->addWidget(choose);
    if (!m_picture.isEmpty()) {
        auto *remove = new TextButton(u"حذف تصویر"_s);
        remove->setIconName(u"round/close"_s);
        remove->setEnabled(!saving);
        connect(remove, &QAbstractButton::clicked, this, [this] { setPicture({}); });
        row->addWidget(remove);
    }
    row->addStretch(1);
    pictureLayout->addWidget(buttons);

    // A load's error above the form, with the retry while the settings are missing.
    if (m_errorNotice) {
        m_formColumn->removeWidget(m_errorNotice);
        m_errorNotice->deleteLater();
        m_errorNotice = nullptr;
    }
    if (error && !atFooter) {
        // With the settings there a plain notice is enough. Without them nothing can be saved, so
        // the error comes with a retry.
        if (m_settings) {
            m_errorNotice = new PortalNotice(u"round/info"_s, *error);
        } else {
            auto *failed = new LoadStateView({.failureMark = u"round/info"_s});
            failed->showFailure(*error);
            connect(failed, &LoadStateView::retryRequested, this, [this] { load(); });
            m_errorNotice = failed;
        }
        m_formColumn->insertWidget(0, m_errorNotice);
    }

    if (m_state) {
        m_body->removeWidget(m_state);
        m_state->deleteLater();
        m_state = nullptr;
    }
    // A new item's form shows even if the settings failed, with the retry above it; an edit
    // without settings shows the failure in place of the form.
    const bool showForm = !m_loading && (m_settings || !m_opened);
    if (showForm) {
        // The scroll area is made once and later hidden, not destroyed, so that what was typed
        // survives a retry.
        if (!m_scroll) {
            m_scroll = PortalPageChrome::pageScroll();
            m_scroll->setWidget(m_form);
            m_body->addWidget(m_scroll);
        }
        m_scroll->show();
    } else {
        if (m_scroll)
            m_scroll->hide();
        const std::optional<QString> failure
            = m_loading ? std::nullopt : std::optional(error.value_or(u"دریافت اطلاعات ممکن نشد."_s));
        m_state = vantraFormState(u"ویرایش ونترا وسک"_s, failure, this, [this] { load(); });
        m_body->addWidget(m_state);
    }
    Q_EMIT changed();
}

} // namespace korvath

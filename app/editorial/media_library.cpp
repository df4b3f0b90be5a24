/*
 * Shows one folder of the server's file store and derives its widgets from a few fields: folder,
 * page, reload count, upload flag and message. User actions change those fields and then call
 * render(), which updates the buttons and the message and hands the listing a new builder and key.
 * buildListing() turns a reply into folder rows, a MediaGrid and a pager. upload() and preview()
 * are coroutines that may outlast the page, so they test a QPointer after each wait. The folder
 * must not change while m_uploading is set, because the upload reads it late.
 */
#include "editorial/media_library.h"

#include "admin_console/list_pager.h"
#include "admin_console/list_reply.h"
#include "core/kit/card_button.h"
#include "core/kit/data_section.h"
#include "core/kit/dialog_service.h"
#include "core/kit/error_feedback.h"
#include "core/kit/host_services.h"
#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_notice.h"
#include "core/kit/request_state.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/permissions.h"
#include "core/net/photo_decoder.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/net/upload_rules.h"
#include "core/state/work_under_way.h"
#include "core/text/json_values.h"
#include "core/channel/next_signal.h"
#include "editorial/editorial_endpoints.h"
#include "editorial/editorial_rows.h"
#include "editorial/media_grid.h"
#include "editorial/media_paths.h"
#include "editorial/media_preview.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <exception>
#include <variant>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// One folder of the listing: its icon and name, opening it when tapped.
CardButton *folderRow(const QString &name, bool enabled)
{
    auto *row = new CardButton;
    row->setAccessibleName(name);
    row->setEnabled(enabled);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(12);
    auto *icon = new IconView(u"round/folder"_s, 24, [](const Theme &theme) { return theme.colors.primary; });
    // The row itself is the button, so its icon and text must not take the press.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(icon);
    auto *text = new TextBlock(name);
    text->setTextStyle(currentTheme().bodyLarge);
    text->setMaxLines(1);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(text, 1);
    return row;
}

// The arguments are taken by value because they must live in the coroutine's frame while the
// request is under way; references could dangle by then.
QCoro::Task<QJsonValue> listMediaFolder(QPointer<PortalClient> client, QString folder, int pageIndex)
{
    // The client may be gone by the time the loader runs; the failure then reaches whoever awaits
    // the task, like one from the request.
    if (!client)
        throw PortalFailure(RequestState::generalFailureText());
    const QueryItems query{{u"path"_s, folder},
                           {u"pageIndex"_s, QString::number(pageIndex)},
                           {u"pageSize"_s, QString::number(MediaLibrary::pageSize)}};
    co_return co_await client->read(editorial::endpoints::mediaFolder, query);
}

// A picked picture checked, or what its check threw (a PortalFailure, or a file that is gone),
// to be thrown again on the UI thread as it was.
using PictureCheck = std::variant<MediaLibrary::PickedPicture, std::exception_ptr>;

// Runs on a pool thread and lets nothing escape. QtConcurrent would replace an exception not
// derived from QException with QUnhandledException, and its type and text would be lost to the
// handlers in upload().
PictureCheck checkedPicture(const QVariant &answer)
{
    try {
        return MediaLibrary::pickedPicture(answer);
    } catch (...) {
        return std::current_exception();
    }
}

} // namespace

MediaLibrary::MediaLibrary(PortalClient *client, bool picker, QWidget *parent)
    : StaffScreen(client, picker ? u"انتخاب تصویر"_s : u"فایل‌منیجر"_s, nullptr, std::nullopt, parent),
      m_picker(picker), m_content(new QWidget), m_up(new TextButton(u"پوشهٔ بالاتر"_s)),
      m_upload(new FilledButton(u"بارگذاری تصویر"_s)), m_messageHost(new QWidget)
{
    setObjectName(u"media-library"_s);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_up->setIconName(u"round/arrow_upward"_s);
    auto *upRow = new QHBoxLayout;
    upRow->setContentsMargins(0, 0, 0, 0);
    upRow->addWidget(m_up);
    upRow->addStretch(1);
    column->addLayout(upRow);
    m_upload->setIconName(u"round/upload"_s);
    column->addWidget(m_upload);
    auto *messageLayout = new QVBoxLayout(m_messageHost);
    messageLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_messageHost);
    setBody(m_content);

    QPointer<MediaLibrary> self(this);
    connect(m_up, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->openParent();
    });
    connect(m_upload, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->upload();
    });
    // Permissions are asked anew in each render, so a change in the client can show or hide the
    // upload button and the listing without reopening the page.
    if (client)
        connect(client, &PortalClient::changed, this, &MediaLibrary::render);
    render();
}

MediaLibrary::~MediaLibrary() = default;

DataSection *MediaLibrary::listing() const
{
    return m_listing;
}

// The order matters: the client is tested before it is asked, so a page without one allows
// nothing.
bool MediaLibrary::allows(qint64 permission) const
{
    return allowed() && client() && client()->adminAllows(permission);
}

// Brings the widgets in line with the fields. It changes none of those that describe the page's
// state, so it can be called after any change to them and as often as needed.
void MediaLibrary::render()
{
    m_up->setVisible(!m_folder.isEmpty());
    m_up->setEnabled(!m_uploading);
    m_upload->setVisible(allows(Permission::mediaUpload));
    m_upload->setEnabled(!m_uploading);
    m_upload->setText(m_uploading ? u"در حال بارگذاری…"_s : u"بارگذاری تصویر"_s);

    // The old view is dropped each time, even if the message is the same. The QPointer turns null
    // by itself, so deleting again when there is no message does nothing.
    delete m_messageView;
    if (m_message) {
        if (m_messageIsError)
            m_messageView = new ErrorFeedback(u"عملیات انجام نشد"_s, *m_message);
        else
            m_messageView = new PortalNotice(u"round/check_circle"_s, *m_message);
        m_messageHost->layout()->addWidget(m_messageView);
    }
    m_messageHost->setVisible(m_message.has_value());
    renderListing();
}

void MediaLibrary::renderListing()
{
    if (!allows(Permission::mediaView)) {
        // This also clears the QPointer, so if the permission comes back a later render() builds a
        // fresh section.
        delete m_listing;
        return;
    }
    // Names what the listing shows. An upload made on page 0 leaves folder and page as they were,
    // so m_reloads is what tells the two states apart: (folder, 0, 0) becomes (folder, 0, 1).
    const QVariant key = QVariantList{m_folder, m_pageIndex, m_reloads};
    QPointer<MediaLibrary> self(this);
    DataSection::Builder<QJsonValue> builder = [self](const QJsonValue &reply) -> QWidget * {
        // The builder must return a widget even when the page is gone, hence the empty one.
        return self ? self->buildListing(reply) : new QWidget;
    };
    if (!m_listing) {
        const QPointer<PortalClient> client(this->client());
        m_listing = new DataSection(DataSection::Options<QJsonValue>{
            .loader = [client, self] {
                // Folder and page are read when the loader runs, not when it is made, so the one
                // section serves each folder and page in turn.
                return listMediaFolder(client, self ? self->m_folder : QString(), self ? self->m_pageIndex : 0);
            },
            .builder = builder,
            .key = key,
        });
        m_content->layout()->addWidget(m_listing);
        return;
    }
    m_listing->setBuilder(builder);
    m_listing->setKey(key);
}

// Builds the widgets for one reply. Folder rows go in as they are met, while files are gathered
// for a single grid below them. The upload flag is read here, so rows and cards built during an
// upload are disabled.
QWidget *MediaLibrary::buildListing(const QJsonValue &reply)
{
    auto *listing = new QWidget;
    auto *column = new QVBoxLayout(listing);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QList<QJsonObject> rows = editorialRows(reply);
    // There is no early return here: the pager still follows, so a user on an empty later page has
    // a way back.
    if (rows.isEmpty())
        column->addWidget(new PortalNotice(u"round/folder_open"_s, u"پوشه خالی است"_s));

    QList<MediaGridEntry> files;
    QPointer<MediaLibrary> self(this);
    for (const QJsonObject &entry : rows) {
        const QString name = jsonMemberString(entry, u"name"_s);
        const QString path = jsonMemberString(entry, u"path"_s);
        // Only a JSON true makes a folder; a missing member, a number or the string "true" makes
        // the entry a file.
        if (entry.value(u"isDirectory"_s) != QJsonValue(true)) {
            files.append({entry, name, path, isMediaPicture(path, client())});
            continue;
        }
        // A folder outside the media store, or one that names its way out of it, is shown
        // but never opened.
        CardButton *row = folderRow(name, !m_uploading && mediaFolderOpenable(path));
        connect(row, &QAbstractButton::clicked, this, [self, path] {
            if (self)
                self->openFolder(path);
        });
        column->addWidget(row);
    }
    if (!files.isEmpty()) {
        auto *grid = new MediaGrid(client(), files, m_picker, !m_uploading);
        connect(grid, &MediaGrid::opened, this, [self](const QJsonObject &entry) {
            if (self)
                self->preview(entry);
        });
        connect(grid, &MediaGrid::chosen, this, [self](const QJsonObject &entry) {
            if (self)
                self->choose(entry);
        });
        column->addWidget(grid);
    }
    // No count reads as none, so the pager offers no next page.
    const qint64 total = listCount(reply.toObject().value(u"totalCount"_s)).value_or(0);
    auto *pager = new ListPager(PagerLook::ends());
    // The pager counts from 1 and m_pageIndex from 0, so index 0 is shown as page 1, and a request
    // for page 3 sets index 2.
    pager->showPage(m_pageIndex + 1, pageSize, total);
    connect(pager, &ListPager::pageRequested, this, [self](int page) {
        if (self)
            self->setPageIndex(page - 1);
    });
    column->addWidget(pager);
    // Sent before the return, so a directly connected slot runs while the new listing is not yet
    // in the section.
    Q_EMIT listed();
    return listing;
}

// Checks the path again although the row for a refused folder is disabled, because this method is
// public. Refusing during an upload keeps the picture going to the folder it was started in.
void MediaLibrary::openFolder(const QString &path)
{
    if (m_uploading || !mediaFolderOpenable(path))
        return;
    m_folder = path;
    m_pageIndex = 0;
    m_message.reset();
    m_messageIsError = false;
    render();
}

// An empty folder is the top of the store, where render() hides the button as well.
void MediaLibrary::openParent()
{
    if (m_uploading || m_folder.isEmpty())
        return;
    m_folder = mediaParentFolder(m_folder);
    m_pageIndex = 0;
    m_message.reset();
    m_messageIsError = false;
    render();
}

// Unlike a change of folder, this keeps the message and is allowed during an upload, which does
// not depend on the page. Negative indexes become 0; there is no upper bound here.
void MediaLibrary::setPageIndex(int index)
{
    m_pageIndex = qMax(0, index);
    render();
}

// Only stores the message; the caller must call render() to show it.
void MediaLibrary::showMessage(const QString &message, bool error)
{
    m_message = message;
    m_messageIsError = error;
}

// Accepts two forms of answer: a string holding a local path, or a map with the bytes and an
// extension. Both end in the same check of the bytes, which decides the extension. It touches no
// member of the page, so it can run off the UI thread.
MediaLibrary::PickedPicture MediaLibrary::pickedPicture(const QVariant &answer)
{
    PickedPicture picture;
    if (answer.typeId() == QMetaType::QString) {
        const QString path = answer.toString();
        const QFileInfo info(path);
        if (!info.isFile())
            throw std::runtime_error("picked file is gone");
        // Exactly 10 MiB is accepted; anything larger is refused before it is read.
        if (info.size() > maxPictureBytes)
            throw PortalFailure(u"حداکثر حجم تصویر ۱۰ مگابایت است."_s);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("picked file is unreadable");
        // Asks for one byte over the limit, so a file that grew after the size check shows itself:
        // 10,485,761 bytes are refused, where a read of exactly the limit would pass a cut
        // picture.
        picture.bytes = file.read(maxPictureBytes + 1);
        if (file.error() != QFileDevice::NoError || picture.bytes.size() > maxPictureBytes)
            throw std::runtime_error("picked file is unreadable");
    } else if (answer.typeId() == QMetaType::QVariantMap) {
        const QVariantMap picked = answer.toMap();
        if (picked.value(u"bytes"_s).typeId() != QMetaType::QByteArray
            || picked.value(u"extension"_s).typeId() != QMetaType::QString)
            throw std::runtime_error("picked picture is malformed");
        picture.bytes = picked.value(u"bytes"_s).toByteArray();
    } else {
        throw std::runtime_error("picked answer is malformed");
    }
    // What is sent is what the bytes are, whatever the name says ("x.JPEG" goes as "jpg").
    const std::optional<QString> sniffed = sniffedPictureExtension(picture.bytes);
    // A recognised format is not enough, the picture must also decode; bytes of no known format
    // are refused without trying.
    if (!sniffed || !pictureDecodesWhole(picture.bytes))
        throw PortalFailure(u"تصویر یا دسترسی بارگذاری معتبر نیست."_s);
    picture.extension = *sniffed;
    return picture;
}

// Picks, checks and sends one picture. The page may be destroyed or the permission withdrawn
// during each wait, so both are tested again before the next step that needs them.
QCoro::Task<> MediaLibrary::upload()
{
    if (m_uploading || !allows(Permission::mediaUpload))
        co_return;
    // Set before the first wait, so a second click while the host's dialog is open finds the flag
    // and returns.
    m_uploading = true;
    m_message.reset();
    m_messageIsError = false;
    render();

    QPointer<MediaLibrary> self(this);
    // What the page's keyboard place waits for while the host's dialog stands and the picture is
    // read and sent.
    const WorkUnderWay::Scope underWay;
    try {
        const QVariant answer = co_await pickThroughHost(HostPick::Image);
        // A null answer means no picture was given; control then runs to the end, which frees the
        // buttons without a message.
        if (self && !answer.isNull() && self->allows(Permission::mediaUpload)) {
            // Reading up to 10 MiB and decoding the picture whole take longer than a frame: on
            // the photo decoder's pool. (A named future: g++ 12 mishandles temporaries with
            // destructors inside co_await.)
            QFuture<PictureCheck> checking
                = QtConcurrent::run(photoDecoderPool(), [answer] { return checkedPicture(answer); });
            PictureCheck checked = co_await checking;
            // Thrown again inside the try block, so a PortalFailure from the check reaches the
            // same handler as one from the upload and shows its own text.
            if (const std::exception_ptr *failure = std::get_if<std::exception_ptr>(&checked))
                std::rethrow_exception(*failure);
            const PickedPicture picture = std::get<PickedPicture>(std::move(checked));
            if (self && self->allows(Permission::mediaUpload)) {
                // m_folder is still the folder from the start, as openFolder() and openParent()
                // refuse while m_uploading is set.
                co_await self->client()->uploadCmsImage(self->m_folder, picture.bytes, picture.extension);
                if (self) {
                    self->m_pageIndex = 0;
                    // Returning to page 0 alone would leave the key unchanged when the user was
                    // already there; the count makes it differ.
                    ++self->m_reloads;
                    self->showMessage(u"تصویر بارگذاری شد؛ برای درج، آن را انتخاب کنید."_s, false);
                }
            }
        }
    } catch (const PortalFailure &failure) {
        if (self)
            self->showMessage(failure.userMessage(), true);
    } catch (...) {
        // The runtime errors of pickedPicture() end up here, so their English text is not shown to
        // the user.
        if (self)
            self->showMessage(RequestState::generalFailureText(), true);
    }
    if (!self)
        co_return;
    // Success, failure and an empty pick all meet here. If a path skipped this, the buttons would
    // stay disabled and folders closed.
    m_uploading = false;
    render();
}

// The entry is taken by value because it is used again after the dialog closes, when the signal's
// argument may be gone.
QCoro::Task<> MediaLibrary::preview(QJsonObject entry)
{
    const QString path = jsonMemberString(entry, u"path"_s);
    if (m_uploading || !isMediaPicture(path, client()))
        co_return;
    auto *dialog = new MediaPreview(client(), jsonMemberString(entry, u"name"_s), path, m_picker, this);
    QPointer<MediaLibrary> self(this);
    const int result = co_await DialogService::current().showOnce(this, dialog);
    // choose() repeats its own checks, since the page's state can change while the dialog is open.
    if (self && result == MediaPreview::Chosen)
        self->choose(entry);
}

void MediaLibrary::choose(const QJsonObject &entry)
{
    const QString path = jsonMemberString(entry, u"path"_s);
    if (!m_picker || m_uploading || m_done || !isMediaPicture(path, client()))
        return;
    // Set before the signal, so a second click or a slot that calls back cannot report another
    // choice.
    m_done = true;
    Q_EMIT chosen(path);
    // Pops only while this page is on top; otherwise the navigator would remove a different one.
    if (PageNavigator *navigator = PageNavigator::of(this); navigator && navigator->top() == this)
        navigator->pop();
}

void openMediaLibrary(QWidget *place, PortalClient *client)
{
    PageNavigator *navigator = PageNavigator::of(place);
    if (!navigator || !client)
        return;
    navigator->push(new MediaLibrary(client, false), u"/panel/content/file-manager"_s);
}

// Completes when the page is destroyed, not when a picture is chosen, so the caller goes on with
// the page already gone.
QCoro::Task<std::optional<QString>> chooseCmsImage(QWidget *place, PortalClient *client)
{
    PageNavigator *navigator = PageNavigator::of(place);
    if (!navigator || !client)
        co_return std::nullopt;
    auto *library = new MediaLibrary(client, true);
    // Shared by the lambda and this coroutine, so the result stays readable after the page and its
    // connection are gone. It starts empty, and stays so if the page is left without a choice.
    auto choice = std::make_shared<std::optional<QString>>();
    QObject::connect(library, &MediaLibrary::chosen, library, [choice](const QString &path) { *choice = path; });
    navigator->push(library, u"/panel/content/file-manager?pick"_s);
    // The page goes with a choice, or without one when the user leaves it.
    NextSignal closed(library, &QObject::destroyed);
    // choose() sends its signal before it pops the page, so a choice is already stored when this
    // wait ends.
    co_await closed;
    co_return *choice;
}

} // namespace korvath

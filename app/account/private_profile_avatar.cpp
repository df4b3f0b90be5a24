/*
 * Shows the signed-in member's picture as a circle and, when editable, lets the member replace or
 * delete it. The client's change signal leads to follow(), which starts a load only for a new
 * owner or picture version. The load joins a download shared through the client, decodes the bytes
 * in the background and hands the image to the circle to paint. Owner and load generation are
 * compared again after each wait in a load, so a late answer cannot show in the wrong session.
 * Uploading and deleting keep the buttons off through flags that refresh() turns into the visible
 * state.
 */
#include "account/private_profile_avatar.h"

#include "account/profile_photo_crop.h"
#include "core/channel/next_signal.h"
#include "core/kit/dialog_service.h"
#include "core/kit/focus_hints.h"
#include "core/kit/icons.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/page_navigator.h"
#include "core/kit/private_files.h"
#include "core/kit/snack_bar_host.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/account_binding.h"
#include "core/net/byte_wipe.h"
#include "core/net/core_endpoints.h"
#include "core/net/photo_decoder.h"
#include "core/net/portal_client.h"
#include "core/state/shared_operation.h"

#include <QCoroFuture>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace korvath {

namespace {

// The first key whose value is present and not null decides, even if its text trims to nothing;
// later keys are then not tried. A value that is no string reads as empty, as
// QJsonValue::toString() gives no text for it.
QString avatarProfileText(const PortalClient *client, std::initializer_list<const char *> keys)
{
    if (!client || !client->profile())
        return {};
    for (const char *key : keys) {
        const QJsonValue value = client->profile()->value(QLatin1String(key));
        if (!value.isUndefined() && !value.isNull())
            return value.toString().trimmed();
    }
    return {};
}

// One download of the private picture for every avatar that asks while a download runs: the bottom bar's,
// the account page's and the profile page's avatars all ask at the same sign-in. A download is
// joined only for the same owner and picture version, and its bytes are kept no longer than it
// runs. One per client, as the client's child.
class MineDownloads : public QObject
{
public:
    // The arguments are taken by value because the coroutine goes on after its caller's own
    // variables may be gone. The first caller for a key starts run(); later callers find its entry
    // and wait for the same result.
    static QCoro::Task<QByteArray> fetch(QPointer<PortalClient> client, QString owner, int version)
    {
        if (!client)
            throw std::runtime_error("the client is gone");
        MineDownloads *downloads = nullptr;
        // The class has no Q_OBJECT, so Qt's own type lookup cannot tell it from a plain QObject;
        // dynamic_cast can.
        for (QObject *child : client->children()) {
            if ((downloads = dynamic_cast<MineDownloads *>(child)))
                break;
        }
        if (!downloads)
            downloads = new MineDownloads(client);
        // Owner "abc" with version 3 gives "abc#3", so a new picture or another member never joins
        // an older download.
        const QString key = owner + u'#' + QString::number(version);
        // A key with no entry yields a Running with null pointers, and a null done means that
        // nothing is under way.
        Running running = downloads->m_running.value(key);
        if (!running.done) {
            running = Running{std::make_shared<SharedOperation>(), std::make_shared<QByteArray>()};
            // Entered before run() is called: a QCoro task starts at once, and if it ended without
            // suspending, its removal would come before the insertion and leave a finished entry
            // behind.
            downloads->m_running.insert(key, running);
            downloads->run(client, key, running);
        }
        co_await SharedOperation::wait(running.done);
        // A copy for each waiter: QCoro moves from a value co_return names.
        co_return QByteArray(*running.bytes);
    }

private:
    // The waiters and run() each hold their own share, so the result stays valid after the entry
    // has left the map and even after the MineDownloads object is gone.
    struct Running
    {
        std::shared_ptr<SharedOperation> done;
        std::shared_ptr<QByteArray> bytes;
    };

    // As the client's child it is deleted with the client, and the search in fetch() finds it
    // among the children.
    explicit MineDownloads(PortalClient *client) : QObject(client) {}

    // Runs one download and reports its end to the waiters. A failure is caught and handed to
    // complete() instead of leaving the coroutine, since otherwise the waiters would never be
    // told.
    QCoro::Task<> run(QPointer<PortalClient> client, QString key, Running running)
    {
        // The client can be destroyed during the download and takes this object with it; after the
        // wait m_running may be touched only if self is still set.
        QPointer<MineDownloads> self(this);
        std::exception_ptr error;
        try {
            *running.bytes = co_await client->downloadResource(core::endpoints::profilePicture, QueryItems());
        } catch (...) {
            error = std::current_exception();
        }
        // The entry goes before the waiters are told, so one that asks again at once starts a new
        // download. Comparing done makes sure that only this run's own entry is removed.
        if (self && self->m_running.value(key).done == running.done)
            self->m_running.remove(key);
        running.done->complete(error);
    }

    QHash<QString, Running> m_running;
};

} // namespace

// The circle: the picture scaled to cover it, or the fallback.
class AvatarCircle : public QWidget
{
public:
    explicit AvatarCircle(PrivateProfileAvatar *avatar) : m_avatar(avatar)
    {
        // Reads the avatar's diameter, so the avatar must have set that member before it creates
        // the circle.
        setFixedSize(avatar->m_diameter, avatar->m_diameter);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    // Paints one of three things: the picture, else the name's first character, else the person
    // icon. The last two share the filled circle and its ring.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const int diameter = m_avatar->m_diameter;
        const QRectF box(0, 0, diameter, diameter);
        QPainterPath circle;
        circle.addEllipse(box);
        const QImage &picture = m_avatar->m_picture;
        if (!picture.isNull()) {
            painter.setClipPath(circle);
            // Decoded to cover the circle, or smaller when the picture is: drawn to cover it.
            const QSizeF shown = picture.deviceIndependentSize().scaled(box.size(), Qt::KeepAspectRatioByExpanding);
            // Centred, with the overhang cut off by the clip. For a diameter of 104, a 200 by 100
            // picture grows to 208 by 104 and is drawn from x = -52, y = 0.
            painter.drawImage(QRectF((diameter - shown.width()) / 2, (diameter - shown.height()) / 2, shown.width(), shown.height()),
                              picture);
            return;
        }
        const Theme &theme = currentTheme();
        painter.fillPath(circle, theme.colors.primaryContainer);
        // A thin ring keeps the circle apart from a surface of the same colour.
        QColor ring = theme.colors.primary;
        ring.setAlphaF(0.35);
        painter.setPen(QPen(ring, 1));
        // A pen one unit wide is centred on its path; moving the path in by half a unit keeps the
        // ring inside the widget.
        painter.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
        const QString initial = m_avatar->fallbackInitial();
        if (!initial.isEmpty()) {
            QFont font = TextStyle{diameter * 0.45, QFont::Bold}.font();
            painter.setFont(font);
            painter.setPen(theme.colors.onPrimaryContainer);
            painter.drawText(box, Qt::AlignCenter, initial);
            return;
        }
        // At a diameter of 104 the icon is 73 wide and starts 15.5 from each edge.
        const int glyph = qRound(diameter * 0.7);
        painter.drawPixmap(QPointF((diameter - glyph) / 2.0, (diameter - glyph) / 2.0),
                           iconPixmap(u"round/person"_s, theme.colors.onPrimaryContainer, glyph, devicePixelRatioF()));
    }

private:
    PrivateProfileAvatar *m_avatar;
};

// The binding is set to rebind, so the avatar goes on working for the next member who signs in.
// The read-only form creates no buttons or text lines, and their pointers stay null.
PrivateProfileAvatar::PrivateProfileAvatar(PortalClient *client, int diameter, bool editable, QWidget *parent)
    : QWidget(parent), m_client(client),
      m_account(new AccountBinding(client, this, AccountBinding::OnAnotherAccount::Rebind)), m_diameter(diameter),
      m_editable(editable)
{
    m_circle = new AvatarCircle(this);
    if (!editable) {
        setFixedSize(diameter, diameter);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_circle->setParent(this);
        setAccessibleName(u"تصویر حساب کاربری"_s);
    } else {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        auto *box = new QWidget;
        // The extra room lets the buttons hang over the circle's lower corners. A diameter of 104
        // gives a box of 136 by 128 with the circle at x = 16, which leaves 16 on both sides and
        // 24 below.
        box->setFixedSize(diameter + 32, diameter + 24);
        m_circle->setParent(box);
        m_circle->move(16, 0);
        // Its buttons are off while a picture is picked, framed, saved or removed: the keyboard's
        // place waits for them.
        m_work = new FocusHints(this);
        m_camera = new IconButton(u"round/photo_camera"_s, u"تغییر تصویر"_s, box);
        m_camera->setGlyphSize(22);
        m_camera->resize(m_camera->sizeHint());
        // Set by hand and not by a layout, so the camera stays at the right and the bin at the
        // left in a right-to-left page too.
        m_camera->move(box->width() - m_camera->width(), box->height() - m_camera->height());
        m_delete = new IconButton(u"round/delete"_s, u"حذف تصویر"_s, box);
        m_delete->setGlyphSize(22);
        m_delete->resize(m_delete->sizeHint());
        m_delete->move(0, box->height() - m_delete->height());
        connect(m_camera, &QAbstractButton::clicked, this, [this] { upload(); });
        connect(m_delete, &QAbstractButton::clicked, this, [this] { remove(); });
        column->addWidget(box, 0, Qt::AlignHCenter);
        m_name = new TextBlock;
        m_name->setTextStyle(TextStyle{19, QFont::Bold, 1.5});
        m_name->setAlignment(Qt::AlignCenter);
        column->addWidget(m_name);
        m_userName = new TextBlock;
        m_userName->setTextStyle(currentTheme().bodySmall);
        m_userName->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
        m_userName->setTextDirection(Qt::LeftToRight);
        m_userName->setAlignment(Qt::AlignCenter);
        column->addWidget(m_userName);
        m_progress = new TextBlock;
        m_progress->setAlignment(Qt::AlignCenter);
        column->addWidget(m_progress);
    }
    // This signal can come for other reasons than a new picture; follow() sorts out whether a load
    // is needed.
    connect(client, &PortalClient::changed, this, &PrivateProfileAvatar::follow);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, m_circle, qOverload<>(&QWidget::update));
    // Last, because refresh() inside it uses the widgets made above. It also starts the first load
    // when somebody is signed in.
    follow();
}

PrivateProfileAvatar::~PrivateProfileAvatar()
{
    // Any download still under way is ignored.
    m_pictureLoads.advance();
}

// Takes a whole grapheme and not one UTF-16 unit: an "e" followed by a combining accent stays
// together, and a character outside the basic plane is not cut in half.
QString PrivateProfileAvatar::fallbackInitial() const
{
    const QString name = avatarProfileText(m_client, {"displayName", "userName"});
    if (name.isEmpty())
        return {};
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = graphemes.toNextBoundary();
    return name.left(end > 0 ? end : 1);
}

QString PrivateProfileAvatar::progressText() const
{
    if (m_removing)
        return u"در حال حذف تصویر"_s;
    // Not while the photo is picked or framed: nothing is saved until the crop is confirmed.
    return m_uploading ? u"در حال ذخیره تصویر"_s : QString();
}

// Brings the widgets in line with the flags, the picture and the client's profile. It must run
// after each change of these, and it stops early for the read-only form, which has only the
// circle.
void PrivateProfileAvatar::refresh()
{
    m_circle->update();
    if (!m_editable)
        return;
    m_work->setWorking(m_busy || m_confirming);
    m_camera->setEnabled(!m_busy && !m_confirming);
    m_delete->setEnabled(!m_busy && !m_confirming);
    m_delete->setVisible(hasPicture());
    const QString first = avatarProfileText(m_client, {"name", "firstName"});
    const QString family = avatarProfileText(m_client, {"family", "lastName"});
    // Trimming drops the joining space when the given name or the family name is missing.
    m_name->setText(QString(first + u' ' + family).trimmed());
    m_userName->setText(avatarProfileText(m_client, {"userName"}));
    m_progress->setText(progressText());
    m_progress->setVisible(!m_progress->text().isEmpty());
}

void PrivateProfileAvatar::follow()
{
    if (!m_client)
        return;
    const std::optional<QString> owner = m_client->currentOwnerKey();
    const int version = m_client->profileImageVersion();
    // Same member, same picture: only the names and button states can have changed, so the shown
    // picture stays and nothing is downloaded.
    if (owner == m_owner && version == m_version) {
        refresh();
        return;
    }
    m_owner = owner;
    m_version = version;
    // Cleared before the new load begins, so the former member's or former version's picture is
    // not shown while the next one is on its way.
    m_picture = QImage();
    // Starting a new generation makes the loads already running outdated, also when nobody is
    // signed in now and no new load follows.
    const int generation = m_pictureLoads.start();
    refresh();
    if (owner)
        load(generation, owner);
}

// Fetches, then decodes, and sets m_picture only at the very end. A failure at either step leaves
// the fallback that follow() has already put up.
QCoro::Task<> PrivateProfileAvatar::load(int generation, std::optional<QString> owner)
{
    QPointer<PrivateProfileAvatar> self(this);
    QPointer<PortalClient> client = m_client;
    ++m_loads;
    QByteArray bytes;
    try {
        bytes = co_await MineDownloads::fetch(client, owner.value_or(QString()), m_version);
    } catch (...) {
        // No picture (or none reachable): the fallback stays.
        co_return;
    }
    // While the download ran, the avatar may have been destroyed, a newer load started or another
    // member signed in. self comes first, since the other two checks read members.
    if (!self || !m_pictureLoads.isCurrent(generation) || !m_account->holds(owner))
        co_return;
    // Read as the WebP it was served as, to the circle it covers, off the UI thread.
    const PhotoBox circle{QSizeF(m_diameter, m_diameter), devicePixelRatioF(), PhotoFit::Cover};
    QFuture<std::optional<QImage>> decoding = decodePhotoInBackground(std::move(bytes), PhotoType::Webp, circle);
    const std::optional<QImage> picture = co_await decoding;
    // Asked again because decoding is a second wait. An empty result means that the bytes could
    // not be decoded.
    if (!self || !m_pictureLoads.isCurrent(generation) || !m_account->holds(owner) || !picture)
        co_return;
    m_picture = *picture;
    refresh();
}

// Picks a file, lets the member frame it on a page of its own and uploads the framed result. It
// sets no picture itself: the new one arrives through follow() once the client reports another
// version.
QCoro::Task<> PrivateProfileAvatar::upload()
{
    if (m_busy || m_confirming || !m_client || !m_client->signedIn())
        co_return;
    QPointer<PrivateProfileAvatar> self(this);
    QPointer<PortalClient> client = m_client;
    // Remembered before the first wait; the later steps go on only while this same account is
    // signed in.
    const std::optional<QString> owner = m_account->account();
    QPointer<PageNavigator> navigator = PageNavigator::of(this);
    QPointer<SnackBarHost> notices = SnackBarHost::find(this);
    // Set before the picker opens, so a second press or a delete cannot start while the first is
    // still being answered.
    m_busy = true;
    m_removing = false;
    refresh();
    bool failed = false;
    try {
        std::optional<PickedPrivateFile> file = co_await pickPrivateFile(true);
        // The member's own photo, picked and framed: zeroed however this ends.
        QByteArray picked = file ? std::move(file->bytes) : QByteArray();
        const WipedOnExit pickedWipe(picked);
        if (file && self && m_account->holds(owner) && navigator) {
            auto *crop = new ProfilePhotoCrop(picked);
            auto cropped = std::make_shared<std::optional<QByteArray>>();
            // The holder is shared with the handler because the crop page is gone by the time the
            // result is read. If the member leaves without choosing, it stays empty and nothing is
            // uploaded.
            connect(crop, &ProfilePhotoCrop::chosen, crop, [cropped](const QByteArray &png) { *cropped = png; });
            navigator->push(crop, u"/profile/photo"_s);
            // Ends when the page goes, chosen or left.
            NextSignal closed(crop, &QObject::destroyed);
            co_await closed;
            QByteArray framed = cropped->value_or(QByteArray());
            // QByteArray copies share one buffer, and writing to a shared one detaches a copy
            // first. Dropping this share before the wipe is set up leaves one holder fewer.
            cropped->reset();
            const WipedOnExit framedWipe(framed);
            if (!framed.isEmpty() && self && m_account->holds(owner)) {
                // Only now does the progress line appear; m_busy alone keeps the buttons off
                // without showing any text.
                m_uploading = true;
                refresh();
                co_await client->uploadProfileImage(framed);
            }
        }
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    // A member who signed in meanwhile is not told about another account's failure.
    if (failed && m_account->holds(owner) && notices)
        notices->showError(u"ذخیرهٔ تصویر تأیید نشد؛ تصویر معتبر و کمتر از دو مگابایت انتخاب کنید."_s);
    // Reached after success, failure and cancelling alike, so the buttons come back in each case.
    m_busy = false;
    m_uploading = false;
    refresh();
}

// Asks first, then deletes. The question has its own flag, which turns the buttons off but does
// not count as busy work; m_busy is set only after the member agrees.
QCoro::Task<> PrivateProfileAvatar::remove()
{
    if (m_busy || m_confirming || !hasPicture() || !m_client || !m_client->signedIn())
        co_return;
    QPointer<PrivateProfileAvatar> self(this);
    QPointer<PortalClient> client = m_client;
    const std::optional<QString> owner = m_account->account();
    // The version the member saw when asked: agreeing to delete that picture is no consent to
    // delete a newer one.
    const int version = client->profileImageVersion();
    QPointer<SnackBarHost> notices = SnackBarHost::find(this);
    m_confirming = true;
    refresh();
    const bool confirmed = co_await DialogService::current().confirm(
        this, u"حذف تصویر پروفایل؟"_s, u"تصویر فعلی حذف شود؟ می‌توانید بعداً تصویر دیگری انتخاب کنید."_s, u"حذف تصویر"_s, true);
    if (!self)
        co_return;
    m_confirming = false;
    refresh();
    // Another avatar may have changed the picture while the question was open.
    if (!confirmed || m_busy || !hasPicture() || !m_account->holds(owner)
        || client->profileImageVersion() != version)
        co_return;
    m_busy = true;
    m_removing = true;
    refresh();
    bool failed = false;
    try {
        co_await client->removeProfileImage();
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    // The picture is cleared only if the same account is still signed in, because otherwise
    // m_picture may already belong to someone else.
    if (m_account->holds(owner)) {
        if (failed) {
            if (notices)
                notices->showError(u"حذف تصویر تأیید نشد؛ دوباره تلاش کنید."_s);
        } else {
            // The reload that the client's notification started is dropped too.
            m_pictureLoads.advance();
            m_picture = QImage();
        }
    }
    m_busy = false;
    m_removing = false;
    refresh();
}

} // namespace korvath

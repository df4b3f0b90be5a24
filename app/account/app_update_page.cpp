/*
 * Draws the update page from the state of the update service and passes its buttons' clicks back
 * to that service. Each change signal discards the content and builds it anew: versionCard() makes
 * the card, with addOffer() for a newer release, and rebuild() puts the failure, the message and
 * the release notes below it. The page holds no update state of its own, just pointers to the
 * controls of the current content. Opening it runs a forced check, and viewed() marks an offer
 * seen once no check is running.
 */
#include "account/app_update_page.h"

#include "account/app_updates.h"
#include "account/release_notes_list.h"
#include "core/kit/accessibility.h"
#include "core/kit/brand_logo.h"
#include "core/kit/error_feedback.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/portal_notice.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/rounded_surface.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/text/display_text.h"
#include "core/text/persian_format.h"

#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// A version inside the page's right-to-left text: its own order, Persian digits.
QString isolatedVersion(const QString &version)
{
    return leftToRightIsolate(persianDigits(version));
}

TextBlock *updatePageText(const QString &text, const TextStyle &style, ThemeColor colour = {})
{
    auto *block = new TextBlock(text);
    block->setTextStyle(style);
    if (colour)
        block->setColor(colour);
    return block;
}

// The colour of the page's secondary texts.
QColor updatePageMuted(const Theme &theme)
{
    return theme.colors.onSurfaceVariant;
}

} // namespace

AppUpdatePage::AppUpdatePage(AppUpdates *updates, QWidget *parent)
    : QWidget(parent), m_updates(updates ? updates : &AppUpdates::instance())
{
    setObjectName(u"app-update-page"_s);
    auto *scroll = PortalPageChrome::pageScroll();
    auto *body = new QWidget;
    body->setAttribute(Qt::WA_TranslucentBackground);
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(18, 18, 18, PortalPageChrome::bottomPadding(this));
    scroll->setWidget(body);
    PortalPageChrome::pageFrame(this, u"به‌روزرسانی برنامه"_s, scroll);

    connect(m_updates, &AppUpdates::changed, this, [this] {
        rebuild();
        viewed();
    });
    rebuild();
    open();
}

// One megabyte is 1,048,576 bytes here. The division is done in floating point, since integer
// division would drop the decimal: 13,107,200 bytes give 12.5.
QString AppUpdatePage::megabytes(qint64 bytes)
{
    return persianNumber(QString::number(double(bytes) / 1048576.0, 'f', 1));
}

// Both pointers are guarded because the page or the service may be deleted while the check waits.
// check() returns at once when the service is busy or has no client; the offer already held, if
// there is one, is then marked seen.
QCoro::Task<> AppUpdatePage::open()
{
    QPointer<AppUpdatePage> self(this);
    QPointer<AppUpdates> updates = m_updates;
    co_await updates->check(true);
    if (!self || !updates)
        co_return;
    updates->markSeen();
}

// markSeen() emits changed(), which leads back here. It stores the seen build before it emits, so
// the comparison is false on that second pass and the loop ends. An offer still held while a check
// runs is left until the check is over.
void AppUpdatePage::viewed()
{
    if (m_updates && !m_updates->checking() && m_updates->offer() && m_updates->seenBuild() != m_updates->offer()->build)
        m_updates->markSeen();
}

void AppUpdatePage::rebuild()
{
    if (!m_updates)
        return;
    AppUpdates &updates = *m_updates;
    // The old content may hold the button whose click led here: it goes after this event.
    if (m_content) {
        m_column->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    // The card sets again just the controls that the present state calls for; the others stay
    // null, so the accessors hand out no button of the discarded content.
    m_primary = nullptr;
    m_cancel = nullptr;
    m_check = nullptr;
    m_progress = nullptr;
    m_content = new QWidget;
    m_content->setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    const Theme &theme = currentTheme();

    column->addWidget(versionCard(updates));

    if (updates.error())
        column->addWidget(new ErrorFeedback(u"عملیات انجام نشد"_s, *updates.error()));
    if (updates.message())
        column->addWidget(new PortalNotice(updates.ready() ? u"round/verified"_s : u"round/info"_s, *updates.message()));

    // The notes follow offer(), not newer(): they stay visible when the installed build is already
    // the offered one.
    if (updates.offer()) {
        column->addWidget(updatePageText(u"تغییرات این نسخه"_s, TextStyle{15, QFont::Bold, 1.6}));
        auto *notesBox = new RoundedSurface(outlinedLook(18, [](const Theme &theme) { return theme.colors.surfaceContainerLow; }));
        auto *notesColumn = new QVBoxLayout(notesBox);
        notesColumn->setContentsMargins(16, 14, 16, 14);
        notesColumn->addWidget(new ReleaseNotesList(updates.offer()->notes));
        column->addWidget(notesBox);
    }
    column->addWidget(updatePageText(
        u"فایل از سرور رسمی کوروات دریافت می‌شود. نصب با تأیید شما در پنجرهٔ سیستم‌عامل انجام می‌شود و حساب و تنظیمات برنامه حفظ می‌شوند."_s,
        theme.bodySmall, updatePageMuted));
    // On the first pass the column holds just the content, so the count is 1 and the stretch is
    // added. Later passes find the stretch still there, count 2 and add no second one.
    m_column->insertWidget(0, m_content);
    if (m_column->count() == 1)
        m_column->addStretch(1);
}

// The card of the versions: the one installed, the check under way, the one offered with what
// can be done with it, and the check button.
QWidget *AppUpdatePage::versionCard(const AppUpdates &updates)
{
    const Theme &theme = currentTheme();
    auto *card = new RoundedSurface(outlinedLook(18, [](const Theme &theme) { return theme.colors.surfaceContainerLowest; }));
    auto *inside = new QVBoxLayout(card);
    inside->setContentsMargins(18, 18, 18, 18);
    inside->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new BrandLogo(QSize(48, 48)), 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(updatePageText(u"کوروات"_s, theme.titleMedium));
    // Missing installation info, as before the first check has read it, or an empty version shows
    // as a dash.
    const QString installed = updates.info() && !updates.info()->version.isEmpty() ? isolatedVersion(updates.info()->version)
                                                                                    : u"—"_s;
    names->addWidget(updatePageText(u"نسخهٔ نصب‌شده: "_s + installed, theme.bodyMedium, updatePageMuted));
    header->addLayout(names, 1);
    inside->addLayout(header);

    if (updates.checking()) {
        auto *indeterminate = new QProgressBar;
        indeterminate->setObjectName(u"update-check-progress"_s);
        indeterminate->setRange(0, 0);
        indeterminate->setTextVisible(false);
        indeterminate->setFixedHeight(4);
        inside->addWidget(indeterminate);
    }

    const bool idle = !updates.busy();
    // The line about no new version would be premature while the answer is pending and unfounded
    // after a failed check, so it appears in neither case.
    if (!updates.newer()) {
        if (!updates.checking() && !updates.error())
            inside->addWidget(updatePageText(u"نسخهٔ تازه‌ای برای دریافت وجود ندارد"_s, theme.bodyMedium, updatePageMuted));
    } else {
        addOffer(inside, updates);
    }
    m_check = new TonalButton(u"بررسی نسخهٔ جدید"_s);
    m_check->setIconName(u"round/refresh"_s);
    m_check->setEnabled(idle);
    // The lambda holds a guarded pointer because the service may be deleted before the page. The
    // forced check ignores the pause that holds back the automatic ones.
    QPointer<AppUpdates> service = m_updates;
    connect(m_check, &QAbstractButton::clicked, this, [service] {
        if (service)
            service->check(true);
    });
    inside->addWidget(m_check);
    return card;
}

// The version offered with its size, then its download's progress and cancel, or the button
// that downloads or installs it.
void AppUpdatePage::addOffer(QVBoxLayout *inside, const AppUpdates &updates)
{
    const Theme &theme = currentTheme();
    const AppReleaseOffer &offer = *updates.offer();
    inside->addWidget(updatePageText(u"نسخهٔ جدید "_s + isolatedVersion(offer.version), TextStyle{16, QFont::Bold, 1.6}));
    const QString system = offer.platform == u"windows"_s ? u"ویندوز"_s : u"اندروید"_s;
    inside->addWidget(updatePageText(megabytes(offer.bytes) + u" مگابایت • "_s + system + u" ۶۴ بیتی"_s,
                                     theme.bodySmall, updatePageMuted));
    if (updates.downloading()) {
        // Whole percent, rounded down; the multiplication comes first because received / bytes
        // alone would be 0 until the end. The bar uses thousandths for finer steps: 3,000,000 of
        // 8,000,000 bytes give 37 percent and a bar value of 375. With at most 200 MiB the
        // products stay far within 64 bits.
        const qint64 percent = offer.bytes > 0 ? updates.received() * 100 / offer.bytes : 0;
        const QString shown = persianNumber(percent);
        m_progress = new QProgressBar;
        m_progress->setObjectName(u"update-download-progress"_s);
        m_progress->setRange(0, 1000);
        m_progress->setValue(int(offer.bytes > 0 ? updates.received() * 1000 / offer.bytes : 0));
        m_progress->setTextVisible(false);
        m_progress->setFixedHeight(8);
        makeLiveRegion(m_progress, u"دانلود "_s + shown + u" درصد"_s);
        inside->addWidget(m_progress);
        auto *line = updatePageText(shown + u"٪ دانلود شده"_s, theme.bodySmall, updatePageMuted);
        line->setAlignment(Qt::AlignCenter);
        inside->addWidget(line);
        m_cancel = new OutlinedButton(u"لغو دانلود"_s);
        m_cancel->setIconName(u"round/close"_s);
        QPointer<AppUpdates> service = m_updates;
        connect(m_cancel, &QAbstractButton::clicked, this, [service] {
            if (service)
                service->cancel();
        });
        inside->addWidget(m_cancel, 0, Qt::AlignHCenter);
    } else {
        QPointer<AppUpdates> service = m_updates;
        if (updates.ready()) {
            m_primary = new FilledButton(u"نصب به‌روزرسانی"_s);
            m_primary->setIconName(u"round/install_desktop"_s);
            connect(m_primary, &QAbstractButton::clicked, this, [service] {
                if (service)
                    service->install();
            });
        } else {
            m_primary = new FilledButton(u"دریافت نسخهٔ جدید"_s);
            m_primary->setIconName(u"round/download"_s);
            connect(m_primary, &QAbstractButton::clicked, this, [service] {
                if (service)
                    service->download();
            });
        }
        m_primary->setEnabled(!updates.busy());
        inside->addWidget(m_primary);
    }
}

// Reads just the current content, as the previous one may still be alive until its deferred
// deletion. The page's title lies outside the content and is not included.
QStringList AppUpdatePage::texts() const
{
    QStringList result;
    if (!m_content)
        return result;
    for (const TextBlock *block : m_content->findChildren<TextBlock *>())
        result.append(block->text());
    return result;
}

} // namespace korvath

#include "account/update_available_notice.h"

#include "core/kit/accessibility.h"
#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/rounded_surface.h"
#include "core/kit/screen_metrics.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/text/persian_format.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

struct NoticeColours
{
    QColor background;
    QColor border;
    QColor foreground;
};

NoticeColours noticeColours(bool dark)
{
    if (dark)
        return {QColor(0x4A, 0x36, 0x08), QColor(0x8A, 0x65, 0x12), QColor(0xFF, 0xE0, 0x9E)};
    return {QColor(0xFF, 0xF3, 0xD6), QColor(0xF2, 0xC1, 0x4E), QColor(0x5C, 0x40, 0x00)};
}

} // namespace

UpdateAvailableNotice::UpdateAvailableNotice(const QString &version, std::function<void()> onUpdate,
                                             std::function<void()> onDismiss, QWidget *parent)
    : QWidget(parent), m_version(version)
{
    setObjectName(u"update-available-notice"_s);
    makeLiveRegion(this, u"نسخهٔ جدید. "_s + versionText());
    auto colour = [](const Theme &theme) { return noticeColours(theme.dark).foreground; };

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 8, 10);
    row->setSpacing(10);
    m_icon = new IconView(u"round/system_update"_s, 26, colour);
    row->addWidget(m_icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *title = new TextBlock(u"نسخهٔ جدید"_s);
    title->setTextStyle(TextStyle{14, QFont::Bold, 1.5});
    title->setMaxLines(1);
    title->setColor(colour);
    m_versionBlock = new TextBlock(versionText());
    m_versionBlock->setTextStyle(TextStyle{12.5, QFont::Normal, 1.5});
    m_versionBlock->setMaxLines(1);
    m_versionBlock->setColor(colour);
    texts->addWidget(title);
    texts->addWidget(m_versionBlock);
    row->addLayout(texts, 1);

    m_update = new FilledButton(u"به‌روزرسانی"_s);
    m_update->setMinimumHeight(44);
    m_update->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    row->addWidget(m_update);
    auto *close = new IconButton(u"round/close"_s, u"بستن اعلان به‌روزرسانی"_s);
    close->setIconColor(colour);
    m_close = close;
    row->addWidget(close);

    connect(m_update, &QAbstractButton::clicked, this, [onUpdate] {
        if (onUpdate)
            onUpdate();
    });
    connect(close, &QAbstractButton::clicked, this, [onDismiss] {
        if (onDismiss)
            onDismiss();
    });
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

QString UpdateAvailableNotice::versionText() const
{
    return QChar(0x2066) + persianDigits(m_version) + QChar(0x2069);
}

bool UpdateAvailableNotice::showsIcon() const
{
    return !m_icon->isHidden();
}

void UpdateAvailableNotice::placeIcon()
{
    // The icon gives way to the texts on a narrow banner with large text.
    m_icon->setVisible(width() >= 360 || textScaleOf(this) <= 1.3);
}

void UpdateAvailableNotice::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeIcon();
}

void UpdateAvailableNotice::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeIcon();
    announceLiveRegion(this);
}

void UpdateAvailableNotice::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const NoticeColours colours = noticeColours(currentTheme().dark);
    const QRectF card = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -3.5);
    paintRoundedBox(painter, card.translated(0, 2), 16, QColor(0, 0, 0, 40), QColor(), 1, 0);
    paintRoundedBox(painter, card, 16, colours.background, colours.border, 1, 0);
}

} // namespace korvath

#include "news/entry_message_dialog.h"

#include "core/kit/heartbeat_logo.h"
#include "core/kit/hidden_from_screen_readers.h"
#include "core/kit/icons.h"
#include "core/kit/keyboard_press.h"
#include "core/kit/leading_text.h"
#include "core/kit/portal_page_chrome.h"
#include "core/text/json_values.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "news/entry_message_body.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <cmath>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// The brand logo centred in a 64 × 64 tile of the brand blue, 8 inside its edges.
class LogoTile : public QWidget
{
public:
    explicit LogoTile(QWidget *parent = nullptr) : QWidget(parent)
    {
        hideFromScreenReaders(this);
        setFixedSize(64, 64);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        static QSvgRenderer logo(HeartbeatLogo::logoResource());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(HeartbeatLogo::tileColor());
        painter.drawRoundedRect(QRectF(rect()), 16, 16);
        QSizeF artwork = logo.defaultSize();
        const QRectF inner = QRectF(rect()).adjusted(8, 8, -8, -8);
        if (!artwork.isEmpty()) {
            artwork.scale(inner.size(), Qt::KeepAspectRatio);
            logo.render(&painter, QRectF(inner.center() - QPointF(artwork.width() / 2, artwork.height() / 2), artwork));
        }
    }
};

// The box "دیگر به من نمایش نده" in the kit's look: a rounded box on the start side that
// fills with the primary colour and a check mark when ticked, then the label. The whole row
// takes the tap.
class TickRow : public QCheckBox
{
public:
    explicit TickRow(const QString &text) : QCheckBox(text)
    {
        setFont(currentTheme().bodyMedium.font());
        setCursor(Qt::PointingHandCursor);
        makeKeyboardPressable(this);
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        return QSize(boxSize + gap + lineWidth(font(), text()) + 8, 44);
    }
    QSize minimumSizeHint() const override { return QSize(boxSize + gap, 44); }

protected:
    bool hitButton(const QPoint &position) const override { return rect().contains(position); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme &theme = currentTheme();
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QRectF box(rtl ? width() - boxSize - 2 : 2, (height() - boxSize) / 2.0, boxSize, boxSize);
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme.colors.primary);
            painter.drawRoundedRect(box, 3, 3);
            painter.drawPixmap(box.toRect(), iconPixmap(QStringLiteral("round/check"), theme.colors.onPrimary, boxSize,
                                                        devicePixelRatioF()));
        } else {
            painter.setPen(QPen(theme.colors.onSurfaceVariant, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 3, 3);
        }
        if (underMouse()) {
            QColor halo = theme.colors.primary;
            halo.setAlphaF(0.08f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(halo);
            painter.drawEllipse(box.center(), boxSize, boxSize);
        }
        painter.setPen(theme.colors.onSurface);
        painter.setFont(font());
        const QRect label = rtl ? rect().adjusted(0, 0, -(boxSize + gap + 2), 0) : rect().adjusted(boxSize + gap + 2, 0, 0, 0);
        paintLeadingText(painter, this, label, text());
    }

private:
    static constexpr int boxSize = 18;
    static constexpr int gap = 12;
};

} // namespace

int EntryMessageDialog::maximumWidthFor(const QJsonValue &size)
{
    if (size.isDouble() && size.toDouble() == 1)
        return 360;
    if (size.isDouble() && size.toDouble() == 3)
        return 820;
    return 560;
}

EntryMessageDialog::EntryMessageDialog(PortalClient *client, QJsonObject announcement, bool preview,
                                       std::function<void()> onShown, std::function<void()> onSuppress, QWidget *parent)
    : ShapedDialog(radius, Corners::All, parent), m_announcement(std::move(announcement)), m_preview(preview), m_onShown(std::move(onShown)),
      m_onSuppress(std::move(onSuppress)), m_scroll(PortalPageChrome::pageScroll(ScrollWay::Down, this)), m_content(new QWidget)
{
    const QString title = jsonTextForm(m_announcement.value(u"title"_s));
    const QJsonValue html = m_announcement.value(u"html"_s);
    setWindowTitle(title);
    setAccessibleName(title);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);

    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(contentMargin, contentMargin, contentMargin, contentMargin);
    column->setSpacing(0);

    auto *header = new QGridLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(new LogoTile, 0, 0, Qt::AlignHCenter | Qt::AlignTop);
    m_close = new IconButton(u"round/close"_s, u"بستن پیام"_s);
    header->addWidget(m_close, 0, 0, Qt::AlignTrailing | Qt::AlignTop);
    column->addLayout(header);
    column->addSpacing(16);

    m_title = new TextBlock(title);
    TextStyle titleStyle = currentTheme().titleLarge;
    titleStyle.weight = QFont::Bold;
    m_title->setTextStyle(titleStyle);
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);
    column->addSpacing(20);

    m_body = new EntryMessageBody(client, html.isString() ? html.toString() : QString(), title);
    column->addWidget(m_body);

    if (m_preview) {
        column->addSpacing(12);
        auto *note = new TextBlock(u"پیش‌نمایش؛ بازدید ثبت نمی‌شود."_s);
        note->setTextStyle(currentTheme().bodySmall);
        note->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
        note->setAlignment(Qt::AlignCenter);
        column->addWidget(note);
    } else if (m_announcement.value(u"showOnce"_s) != QJsonValue(true)) {
        column->addSpacing(4);
        m_box = new TickRow(u"دیگر به من نمایش نده"_s);
        column->addWidget(m_box);
        connect(m_box, &QCheckBox::toggled, this, [this](bool ticked) { m_dontShowAgain = ticked; });
    }

    column->addSpacing(12);
    m_main = new FilledButton(m_preview ? u"بستن پیش‌نمایش"_s : u"متوجه شدم"_s);
    m_main->setMinimumHeight(48);
    column->addWidget(m_main);

    m_scroll->setWidget(m_content);
    connect(m_close, &QAbstractButton::clicked, this, [this] { finishWith(m_dontShowAgain); });
    connect(m_main, &QAbstractButton::clicked, this, [this] { finishWith(m_dontShowAgain); });
    fitToWindow();
}

EntryMessageDialog::~EntryMessageDialog() = default;

void EntryMessageDialog::finishWith(bool answer)
{
    m_answer = answer;
    accept();
}

void EntryMessageDialog::done(int result)
{
    if (!m_answer && m_dontShowAgain && !m_suppressReported && m_onSuppress) {
        m_suppressReported = true;
        m_onSuppress();
    }
    ShapedDialog::done(result);
}

void EntryMessageDialog::fitToWindow()
{
    const QWidget *window = hostWindow();
    int width = maximumWidthFor(m_announcement.value(u"size"_s));
    int tallest = QWIDGETSIZE_MAX;
    if (window) {
        width = qMax(120, qMin(width, window->width() - 2 * edgeMargin));
        tallest = qMax(120, qMin(int(std::floor(window->height() * 0.85)), window->height() - 2 * edgeMargin));
    }
    m_content->layout()->activate();
    const int needed = m_content->heightForWidth(width);
    const int height = qMin(tallest, needed > 0 ? needed : m_content->sizeHint().height());
    fitCentred(QSize(width, height), edgeMargin);
}

void EntryMessageDialog::showEvent(QShowEvent *event)
{
    ShapedDialog::showEvent(event);
    if (m_shownReported || !m_onShown)
        return;
    // After the first frame: the event loop has painted the dialog by the time this runs.
    QPointer<EntryMessageDialog> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self || !self->isVisible() || self->m_shownReported)
                return;
            self->m_shownReported = true;
            self->m_onShown();
        },
        Qt::QueuedConnection);
}

void EntryMessageDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintGround(painter, currentTheme().colors.surfaceContainerHigh, currentTheme().colors.outlineVariant);
}

} // namespace korvath

#include "core/kit/biometric_entry.h"

#include "core/kit/keyboard_press.h"
#include "core/state/biometric_session_vault.h"
#include "core/kit/busy_button_label.h"
#include "core/kit/icons.h"
#include "core/kit/leading_text.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/vesk_surface.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

namespace korvath {

namespace {

using namespace Qt::StringLiterals;

const QColor darkBlue = QColor::fromRgba(0xFF00418C);

// The fingerprint on a faint rounded square.
class FingerprintBadge : public QWidget
{
public:
    explicit FingerprintBadge(QWidget *parent) : QWidget(parent) { setFixedSize(56, 56); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath square;
        square.addRoundedRect(QRectF(rect()), 16, 16);
        painter.fillPath(square, QColor(255, 255, 255, 38));
        painter.drawPixmap(QRectF(10, 10, 36, 36), iconPixmap(u"round/fingerprint"_s, Qt::white, 36, devicePixelRatioF()),
                           QRectF());
    }
};

// White, rounded, at least 54 high, with the fingerprint and the caption in dark blue; a busy
// label in place of both while the unlock runs.
class UnlockButton : public QAbstractButton
{
public:
    explicit UnlockButton(QWidget *parent) : QAbstractButton(parent)
    {
        setText(u"ورود با اثر انگشت یا چهره"_s);
        setAccessibleName(text());
        setMinimumHeight(54);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        makeKeyboardPressable(this, KeyboardStop{Qt::StrongFocus, 16});
    }

    void setBusyContent(QWidget *content)
    {
        m_content = content;
        if (content) {
            content->setParent(this);
            content->setAttribute(Qt::WA_TransparentForMouseEvents);
            placeContent();
            content->show();
        }
        update();
    }

    QSize sizeHint() const override
    {
        return QSize(25 + 10 + lineWidth(captionFont(), text()) + 48, 54);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 16, 16);
        painter.fillPath(shape, isEnabled() ? QColor(Qt::white) : QColor(255, 255, 255, 210));
        if (m_content)
            return;
        // Icon then caption, centred as a group, in the reading direction.
        const QFont font = captionFont();
        const int captionWidth = qMin(lineWidth(font, text()), width() - 25 - 10 - 24);
        const int group = 25 + 10 + captionWidth;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const int start = (width() - group) / 2;
        const QRect icon(rtl ? width() - start - 25 : start, (height() - 25) / 2, 25, 25);
        const QRect caption(rtl ? start : start + 35, 0, captionWidth, height());
        painter.drawPixmap(icon, iconPixmap(u"round/fingerprint"_s, darkBlue, 25, devicePixelRatioF()));
        painter.setFont(font);
        painter.setPen(darkBlue);
        painter.drawText(caption, Qt::AlignVCenter | Qt::AlignHCenter,
                         fittedLine(font, text(), captionWidth));
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QAbstractButton::resizeEvent(event);
        placeContent();
    }

private:
    QFont captionFont() const { return currentTheme().labelLarge.font(); }

    void placeContent()
    {
        if (!m_content)
            return;
        const QSize wanted = m_content->sizeHint().boundedTo(size() - QSize(24, 0));
        m_content->setGeometry(QRect(QPoint((width() - wanted.width()) / 2, (height() - wanted.height()) / 2), wanted));
    }

    QPointer<QWidget> m_content;
};

} // namespace

BiometricEntry::BiometricEntry(bool busy, std::function<void()> onUnlock, QWidget *parent)
    : QWidget(parent), m_busy(false), m_onUnlock(std::move(onUnlock))
{
    auto *card = new QWidget;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new FingerprintBadge(card), 0, Qt::AlignVCenter);
    auto *title = new TextBlock(u"ورود سریع و امن"_s, card);
    title->setTextStyle(TextStyle{19, QFont::Bold, 1.5});
    title->setColor(fixedColor(Qt::white));
    header->addWidget(title, 1, Qt::AlignVCenter);
    column->addLayout(header);

    auto *button = new UnlockButton(card);
    connect(button, &QAbstractButton::clicked, this, [this] {
        if (m_busy)
            return;
        const std::function<void()> action = m_onUnlock;
        if (action)
            action();
    });
    column->addWidget(button);
    m_button = button;

    m_surface = new VeskSurface(card, false, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_surface);
    setBusy(busy);
}

bool BiometricEntry::placeable(const BiometricSessionVault &vault)
{
    return vault.unlockable();
}

void BiometricEntry::setBusy(bool busy)
{
    if (busy == m_busy && (busy == bool(m_busyLabel)))
        return;
    m_busy = busy;
    auto *button = static_cast<UnlockButton *>(m_button);
    button->setEnabled(!busy);
    if (busy) {
        auto *label = new BusyButtonLabel(u"در حال تأیید هویت…"_s);
        label->setColor(fixedColor(darkBlue));
        m_busyLabel = label;
        button->setBusyContent(label);
        button->setAccessibleName(label->shownLabel());
    } else {
        if (m_busyLabel)
            m_busyLabel->deleteLater();
        m_busyLabel = nullptr;
        button->setBusyContent(nullptr);
        button->setAccessibleName(button->text());
    }
}

void BiometricEntry::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The brand surface with corners of 20.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 20, 20);
    m_surface->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

} // namespace korvath

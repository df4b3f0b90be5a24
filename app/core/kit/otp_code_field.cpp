/*
 * Takes a numeric code through one QLineEdit with invisible text and paints its digits in boxes on
 * top. Each input passes the otpDigits rule; textChanged then leads to edited(), which decides
 * whether to report a full code, and to refreshBoxes(), which moves the highlight.
 * m_callerChanging keeps setText out of edited(), and m_lastCompleted keeps one code from being
 * reported twice in a row. Focus changes reach refreshBoxes() through the event filter.
 */
#include "core/kit/otp_code_field.h"

#include "core/kit/inside_area.h"
#include "core/text/account_form_values.h"
#include "core/kit/clock_animation.h"
#include "core/kit/hidden_from_screen_readers.h"
#include "core/kit/length_limit.h"
#include "core/kit/line_rewrite.h"
#include "core/state/motion.h"
#include "core/kit/theme.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <memory>

namespace korvath {

namespace {

using namespace Qt::StringLiterals;

// Digits first, then the length limit: the limit must count the digits the text becomes, so
// that a pasted "۱۲۳-۴۵۶" still fills a six-digit field. A field already full ignores what more
// comes.
LineRewrite::Rule otpDigits(int length)
{
    // The text the rule last gave back, held by a shared pointer so that copies of the rule go on
    // from the same text.
    auto last = std::make_shared<QString>();
    return [length, last](const QString &text, int &caret) {
        EditingValue shown = AccountDigitsFormatter::format({}, {text, caret, caret});
        if (shown.text.size() > length) {
            // With length 6, typing 7 after "123456" gives back "123456", while pasting "12345678"
            // into an empty field is cut to "123456". The size of the previous text decides,
            // whatever part of it was selected.
            if (last->size() == length) {
                shown.text = *last;
                shown.selectionExtent = qMin(caret, length);
            } else {
                shown.text.truncate(length);
                shown.selectionExtent = qMin(shown.selectionExtent, length);
            }
        }
        caret = shown.selectionExtent;
        *last = shown.text;
        return shown.text;
    };
}

} // namespace

// The digit boxes, painted over the input; taps go through to the input below.
class OtpBoxes : public QWidget
{
public:
    explicit OtpBoxes(OtpCodeField *field) : QWidget(field), m_field(field)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hideFromScreenReaders(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = currentTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int count = m_field->length();
        // Six boxes in a width of 318 get (318 - 5 * 6) / 6 = 48 each, so box 1 starts at 54. The
        // count is at least 1 by the constructor, and a width too small for the gaps gives 0, not
        // a negative size.
        const qreal boxWidth = qMax(0.0, (width() - OtpCodeField::boxGap * qreal(count - 1)) / count);
        const QString code = m_field->text();
        QFont font = theme.fontFamily.isEmpty() ? painter.font() : QFont(theme.fontFamily);
        font.setPixelSize(20);
        font.setBold(true);
        painter.setFont(font);
        for (int i = 0; i < count; ++i) {
            const QRectF box(i * (boxWidth + OtpCodeField::boxGap), 0, boxWidth, height());
            const qreal emphasis = m_field->boxEmphasis(i);
            const qreal borderWidth = 1.0 + emphasis;
            QColor border = theme.colors.primary;
            border.setAlphaF(float(0.3 + 0.7 * emphasis));
            // A pen draws centred on its path, so the path moves in by half the border (0.5 at
            // rest, 1 at full emphasis) to keep the stroke inside the box.
            const QRectF inner = box.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
            QPainterPath shape;
            shape.addRoundedRect(inner, 10, 10);
            painter.fillPath(shape, theme.colors.surface);
            painter.setPen(QPen(border, borderWidth));
            painter.drawPath(shape);
            if (i < code.size()) {
                painter.setPen(theme.colors.onSurface);
                painter.drawText(box, Qt::AlignCenter, QString(code.at(i)));
            }
        }
    }

private:
    OtpCodeField *m_field;
};

OtpCodeField::OtpCodeField(int length, std::function<void(const QString &code)> onCompleted, QWidget *parent)
    : QWidget(parent), m_length(qMax(1, length)), m_onCompleted(std::move(onCompleted))
{
    // Digit boxes and the code read left to right whatever the screen's direction.
    setLayoutDirection(Qt::LeftToRight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_input = new QLineEdit(this);
    m_input->setObjectName(u"registration-otp"_s);
    m_input->setFrame(false);
    m_input->setTextMargins(0, 0, 0, 0);
    m_input->setLayoutDirection(Qt::LeftToRight);
    m_input->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText);
    // Its pastes and drops, its menu and its history as every line edit's.
    new LengthLimit(m_input, 0);
    LineRewrite::attach(m_input, otpDigits(m_length));
    m_input->setAccessibleName(u"کد تأیید"_s);
    // The text, its caret and its selection are drawn in a transparent colour: the boxes show
    // the code.
    QPalette palette = m_input->palette();
    // A disabled or inactive input takes its colours from its own group, so leaving one out would
    // let the plain text show between the boxes.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Text, Qt::transparent);
        palette.setColor(group, QPalette::Base, Qt::transparent);
        palette.setColor(group, QPalette::Highlight, Qt::transparent);
        palette.setColor(group, QPalette::HighlightedText, Qt::transparent);
    }
    m_input->setPalette(palette);
    m_input->installEventFilter(this);
    // Only real changes count: QLineEdit also reports an edit that its validator turned back
    // into the same text (typing into a full field), which must not report the code again.
    connect(m_input, &QLineEdit::textChanged, this, [this](const QString &text) {
        // m_shownText follows the caller's changes too, so the next edit by the user is compared
        // with what the input really held.
        const bool changed = text != m_shownText;
        m_shownText = text;
        if (changed && !m_callerChanging)
            edited(text);
        refreshBoxes();
    });

    // Created after the input, so it is stacked above it.
    m_boxes = new OtpBoxes(this);
    for (int i = 0; i < m_length; ++i) {
        auto *emphasis = new ClockAnimation(0, this);
        connect(emphasis, &ClockAnimation::valueChanged, m_boxes, qOverload<>(&QWidget::update));
        m_emphasis.append(emphasis);
    }
    connect(&ThemeController::instance(), &ThemeController::themeChanged, m_boxes, qOverload<>(&QWidget::update));
    refreshBoxes();
}

OtpCodeField::~OtpCodeField()
{
    // The input is a child and lives until the base destructor deletes it, when this class's part
    // is already gone; its events must not come here by then.
    m_input->removeEventFilter(this);
}

QString OtpCodeField::text() const
{
    return m_input->text();
}

void OtpCodeField::setText(const QString &text)
{
    // Only the outermost call clears the flag, so a setText made from within another one does not
    // let the rest of the outer change count as the user's.
    const bool outer = !m_callerChanging;
    m_callerChanging = true;
    m_input->setText(text);
    if (outer)
        m_callerChanging = false;
}

int OtpCodeField::activeBox() const
{
    return qMin(int(m_input->text().size()), m_length - 1);
}

bool OtpCodeField::inputHasFocus() const
{
    return insideArea(m_input, QApplication::focusWidget());
}

qreal OtpCodeField::boxEmphasis(int index) const
{
    return index >= 0 && index < m_emphasis.size() ? m_emphasis.at(index)->value() : 0.0;
}

QSize OtpCodeField::sizeHint() const
{
    return QSize(m_length * 48 + (m_length - 1) * boxGap, fieldHeight);
}

QSize OtpCodeField::minimumSizeHint() const
{
    return QSize(m_length * 24 + (m_length - 1) * boxGap, fieldHeight);
}

void OtpCodeField::edited(const QString &text)
{
    // An incomplete code clears the memory, so deleting a digit and typing it again reports the
    // same code once more.
    if (text.size() != m_length) {
        m_lastCompleted.reset();
        return;
    }
    if (!isEnabled() || m_lastCompleted == text)
        return;
    // Set before the report, so that it already holds if the callback leads back here.
    m_lastCompleted = text;
    // A copy, because the callback may call setOnCompleted and replace the function while it runs.
    const std::function<void(const QString &)> report = m_onCompleted;
    if (report)
        report(text);
}

void OtpCodeField::refreshBoxes()
{
    const bool focused = inputHasFocus();
    const int active = activeBox();
    for (int i = 0; i < m_emphasis.size(); ++i) {
        const qreal target = focused && i == active ? 1.0 : 0.0;
        // Going from two digits to three fades box 2 and raises box 3; the other boxes keep their
        // target and start nothing.
        if (m_emphasis.at(i)->target() != target)
            m_emphasis.at(i)->animateTo(target, Motion::duration(borderMs));
    }
    // Needed even when no animation starts: with length 6 the sixth digit leaves box 5 active, yet
    // it has to be drawn.
    m_boxes->update();
}

bool OtpCodeField::eventFilter(QObject *watched, QEvent *event)
{
    // The filter runs before the input handles the event, so the look at the focus waits until
    // that is over.
    if (watched == m_input && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        QTimer::singleShot(0, this, &OtpCodeField::refreshBoxes);
    return QWidget::eventFilter(watched, event);
}

void OtpCodeField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && isEnabled()) {
        // Back to enabled: the input asks for the focus once this turn is over, if it still can.
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && isEnabled())
                m_input->setFocus(Qt::OtherFocusReason);
        });
    }
}

void OtpCodeField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show takes the focus; showing the field again leaves it where it is.
    if (m_focusedOnce)
        return;
    m_focusedOnce = true;
    m_input->setFocus(Qt::OtherFocusReason);
}

void OtpCodeField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout is used: both children cover the whole field, so a tap on any box lands on the
    // input.
    m_input->setGeometry(rect());
    m_boxes->setGeometry(rect());
}

} // namespace korvath

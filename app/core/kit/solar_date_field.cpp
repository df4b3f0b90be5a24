/*
 * Shows one date as a button and lets the reader change it in a bottom sheet. A click starts a
 * coroutine that splits the stored text into Solar year, month and day, shows the date sheet and
 * waits; a part button there opens a further sheet with a list of rows and waits likewise. The
 * picked numbers come back through callbacks, are checked as a whole date on confirmation, and
 * reach the field as text through setText(). Both coroutines hold a flag while waiting and check a
 * guarded pointer afterwards, since their owner may be gone by then.
 */
#include "core/kit/solar_date_field.h"

#include "core/kit/keyboard_press.h"
#include "core/state/clock.h"
#include "core/text/account_form_values.h"
#include "core/text/iso_date_time.h"
#include "core/kit/dialog_service.h"
#include "core/kit/focus_in_view.h"
#include "core/kit/icons.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/shaped_dialog.h"
#include "core/text/persian_format.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace korvath {

namespace {

using namespace Qt::StringLiterals;

enum class Part { Year, Month, Day };

constexpr int dateSheetRadius = 28;
constexpr int dateSheetMaximumWidth = 640;
// Serves both as the column's top margin and as the zone where a press starts a drag, so the two
// must change together.
constexpr int handleArea = 38;
// The downward distance a drag must exceed: pressed at y 500, the sheet stays at 580 and closes at
// 581.
constexpr int dragToDismiss = 80;

QString pickDateText()
{
    return u"انتخاب تاریخ"_s;
}

// A modal sheet rising from the bottom of its window, with a drag handle: dragging the handle
// down, Escape or a click outside dismisses it.
class SolarSheet : public ShapedDialog
{
public:
    explicit SolarSheet(QWidget *parent) : ShapedDialog(dateSheetRadius, Corners::Top, parent)
    {
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(20, handleArea, 20, 20);
        m_column->setSpacing(12);
    }

    QVBoxLayout *column() const { return m_column; }

protected:
    // Spontaneous show events come from the window system, as when a minimised window returns;
    // only a show asked for by the program places the sheet.
    void showEvent(QShowEvent *event) override
    {
        ShapedDialog::showEvent(event);
        if (!event->spontaneous())
            place();
    }

    void place()
    {
        // It may take the full height of the window, no more.
        placeAtWindowBottom(dateSheetMaximumWidth, [this](int width) {
            // heightForWidth() is negative when nothing in the layout depends on the width; the
            // size hint then gives the height.
            return heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
        });
    }

    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = currentTheme();
        QPainter painter(this);
        // A theme may leave the container colour unset; the plain surface colour then fills the
        // sheet.
        paintGround(painter, theme.colors.surfaceContainerLow.isValid() ? theme.colors.surfaceContainerLow : theme.colors.surface);
        paintDragHandle(painter);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // Only a left press within the handle's strip arms a drag; m_dragFrom stays empty for
        // other presses, so moves after them cannot dismiss the sheet. Global coordinates keep the
        // distance independent of where the sheet lies.
        if (event->button() == Qt::LeftButton && event->position().y() < handleArea)
            m_dragFrom = event->globalPosition().y();
        ShapedDialog::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (m_dragFrom && event->globalPosition().y() - *m_dragFrom > dragToDismiss) {
            // Cleared before reject() so that further moves of the same drag do not reject a
            // second time.
            m_dragFrom.reset();
            reject();
            return;
        }
        ShapedDialog::mouseMoveEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A drag released short of the distance is forgotten; the next one measures from its own
        // press.
        m_dragFrom.reset();
        ShapedDialog::mouseReleaseEvent(event);
    }

private:
    QVBoxLayout *m_column;
    std::optional<qreal> m_dragFrom;
};

// One row of a part list: its value, highlighted with a check when it is the chosen one.
class PartRow : public QAbstractButton
{
public:
    // The chosen mark is fixed at construction. Rows are not checkable because a click closes the
    // whole list instead of moving the mark.
    PartRow(const QString &text, bool chosen, QWidget *parent) : QAbstractButton(parent), m_chosen(chosen)
    {
        setText(text);
        setFixedHeight(SolarDateField::rowHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        makeKeyboardPressable(this);
        setCheckable(false);
        setAccessibleName(text);
    }

    bool isChosen() const { return m_chosen; }
    QSize sizeHint() const override { return QSize(200, SolarDateField::rowHeight); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = currentTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Two pixels are left free above and below, so neighbouring highlights stand four apart
        // although the rows touch.
        const QRectF box = QRectF(rect()).adjusted(0, 2, 0, -2);
        QColor foreground = theme.colors.onSurface;
        if (m_chosen) {
            QPainterPath shape;
            shape.addRoundedRect(box, 12, 12);
            painter.fillPath(shape, theme.colors.primaryContainer);
            foreground = theme.colors.onPrimaryContainer;
        } else if (underMouse() || hasFocus()) {
            QColor hover = theme.colors.onSurface;
            hover.setAlphaF(0.06f);
            QPainterPath shape;
            shape.addRoundedRect(box, 12, 12);
            painter.fillPath(shape, hover);
        }
        QFont font = theme.bodyLarge.font();
        if (m_chosen)
            font.setWeight(QFont::Bold);
        painter.setFont(font);
        painter.setPen(foreground);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        QRectF textBox = box.adjusted(16, 0, -16, 0);
        if (m_chosen) {
            // The check sits at the trailing end, 16 from the edge. In a row 200 wide written left
            // to right it spans 160 to 184, and the text, cut by 32 more, ends at 152; right to
            // left mirrors this.
            const QRectF icon(rtl ? box.left() + 16 : box.right() - 16 - 24, box.center().y() - 12, 24, 24);
            // The empty source rectangle stands for the whole pixmap.
            painter.drawPixmap(icon, iconPixmap(u"round/check_circle"_s, foreground, 24, devicePixelRatioF()), QRectF());
            textBox = rtl ? textBox.adjusted(32, 0, 0, 0) : textBox.adjusted(0, 0, -32, 0);
        }
        painter.drawText(textBox, int(Qt::AlignVCenter | Qt::AlignLeading) | Qt::TextSingleLine, text());
    }

    // The hover tint is read from underMouse() while painting, so entering and leaving must each
    // ask for a repaint.
    void enterEvent(QEnterEvent *event) override
    {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent *event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    bool m_chosen;
};

// The list of one part (year, month or day) in its own sheet; tapping a row closes it with
// that value. It opens with the focus on the chosen value, in view, so that Enter keeps it; the
// arrows move a row, Page Up and Page Down a view's worth, Home and End to the ends.
class SolarPartPicker : public SolarSheet
{
public:
    struct Row
    {
        int value;
        QString text;
    };

    // `value` decides which row is marked and focused, `initialIndex` where the list is scrolled
    // to. They are passed separately because a row's position differs from its value, as with
    // years listed downwards, so the caller must keep them in agreement.
    SolarPartPicker(const QString &part, const QList<Row> &rows, int value, int initialIndex, QWidget *parent)
        : SolarSheet(parent), m_initialIndex(initialIndex), m_rowCount(int(rows.size()))
    {
        setObjectName(u"solar-part-picker"_s);
        setAccessibleName(part);
        setWindowTitle(part);
        m_scroller = PortalPageChrome::pageScroll(ScrollWay::Down, this);
        m_scroller->setObjectName(u"solar-part-list"_s);
        m_scroller->setFixedHeight(SolarDateField::listHeight);
        auto *list = new QWidget;
        list->setAutoFillBackground(false);
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (const Row &row : rows) {
            auto *button = new PartRow(row.text, row.value == value, list);
            button->setObjectName(u"solar-part-row-"_s + QString::number(row.value));
            // Key presses go to the focused row, not to the sheet, so the sheet listens on each
            // row to move between them.
            button->installEventFilter(this);
            m_rows.append(button);
            if (button->isChosen())
                m_chosen = button;
            // Copied for the lambda, which runs long after the loop's reference to the row has
            // ended.
            const int chosen = row.value;
            connect(button, &QAbstractButton::clicked, this, [this, chosen] {
                m_value = chosen;
                accept();
            });
            column->addWidget(button);
        }
        column->addStretch(1);
        m_scroller->setWidget(list);
        this->column()->addWidget(m_scroller);
    }

    // Empty unless a row was clicked, which tells a dismissed list from a chosen value.
    std::optional<int> value() const { return m_value; }
    QScrollArea *scroller() const { return m_scroller; }

protected:
    void showEvent(QShowEvent *event) override
    {
        SolarSheet::showEvent(event);
        // Scrolled once the list has its size.
        QTimer::singleShot(0, this, [this] { scrollToStart(); });
        // Also run at once, for the focus below; the deferred run repeats it because the scroll
        // bar's maximum, which caps the offset, may still change with the layout. With no rows
        // there is nothing to focus and the step is skipped.
        scrollToStart();
        // Qt would focus the first row, out of view; Enter would then choose it.
        if (QWidget *start = m_chosen ? m_chosen : m_rows.value(0))
            giveFocusInView(start);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // An object that is not a row gives -1 and its keys pass on, as do keys pressed with a
            // modifier.
            const int index = int(m_rows.indexOf(static_cast<QWidget *>(watched)));
            if (index >= 0 && key->modifiers() == Qt::NoModifier) {
                if (const std::optional<int> target = rowForKey(key->key(), index)) {
                    giveFocusInView(m_rows.at(*target));
                    // Consumed, so that the row and the scroll area do not act on the same key
                    // again.
                    return true;
                }
            }
        }
        return SolarSheet::eventFilter(watched, event);
    }

private:
    void scrollToStart()
    {
        // The list must take its full height first, or the bar's range would not yet cover the
        // rows.
        m_scroller->widget()->adjustSize();
        QScrollBar *bar = m_scroller->verticalScrollBar();
        bar->setValue(qMin(SolarDateField::initialOffset(m_rowCount, m_initialIndex), bar->maximum()));
    }

    // The row a key moves the focus to from `index`, or none for a key of another kind.
    std::optional<int> rowForKey(int key, int index) const
    {
        const int last = int(m_rows.size()) - 1;
        // Whole rows only, by integer division, so a page step does not jump past a row that was
        // out of view.
        const int page = SolarDateField::listHeight / SolarDateField::rowHeight;
        switch (key) {
        case Qt::Key_Up:
            // Moves stop at the ends instead of wrapping: Up on row 0 stays on row 0, and Page
            // Down near the end lands on the last row.
            return qMax(0, index - 1);
        case Qt::Key_Down:
            return qMin(last, index + 1);
        case Qt::Key_PageUp:
            return qMax(0, index - page);
        case Qt::Key_PageDown:
            return qMin(last, index + page);
        case Qt::Key_Home:
            return 0;
        case Qt::Key_End:
            return last;
        default:
            return std::nullopt;
        }
    }

    QScrollArea *m_scroller;
    QList<QWidget *> m_rows;
    QWidget *m_chosen = nullptr;
    int m_initialIndex;
    int m_rowCount;
    std::optional<int> m_value;
};

// A tonal button of the date sheet: the part's caption above its current value.
class PartButton : public TonalButton
{
public:
    // The button's own text stays empty, with caption and value drawn by two text blocks inside
    // it. Colours are given as functions of the theme, while the text styles are taken from the
    // theme current at construction.
    PartButton(const QString &caption, QWidget *parent) : TonalButton(QString(), parent)
    {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 6, 0, 6);
        column->setSpacing(0);
        auto *captionBlock = new TextBlock(caption, content);
        captionBlock->setTextStyle(currentTheme().labelMedium);
        captionBlock->setAlignment(Qt::AlignCenter);
        captionBlock->setColor([](const Theme &theme) { return theme.colors.onSecondaryContainer; });
        m_valueBlock = new TextBlock(QString(), content);
        m_valueBlock->setTextStyle(currentTheme().titleMedium);
        m_valueBlock->setAlignment(Qt::AlignCenter);
        m_valueBlock->setMaxLines(1);
        m_valueBlock->setColor([](const Theme &theme) { return theme.colors.onSecondaryContainer; });
        column->addWidget(captionBlock);
        column->addWidget(m_valueBlock);
        setContent(content);
        m_caption = caption;
    }

    void setValue(const QString &value)
    {
        m_valueBlock->setText(value);
        // With no button text to read out, the accessible name has to carry both caption and
        // value, and is renewed with each value.
        setAccessibleName(m_caption + u": "_s + value);
    }
    QString value() const { return m_valueBlock->text(); }

private:
    QString m_caption;
    TextBlock *m_valueBlock;
};

// The date sheet: the three parts, the error, "انتخاب تاریخ" and "پاک کردن تاریخ".
class SolarDateSheet : public SolarSheet
{
public:
    // `month` must be 1 to 12 and `year` no later than `lastYear`, because both are turned into
    // list positions. A missing `lastDay` means no upper limit on confirmation.
    SolarDateSheet(const QString &label, int year, int month, int day, int lastYear, std::optional<QDateTime> lastDay,
                   bool solarText, QWidget *parent)
        : SolarSheet(parent),
          m_year(year),
          m_month(month),
          m_day(day),
          m_lastYear(lastYear),
          m_lastDay(std::move(lastDay)),
          m_solarText(solarText)
    {
        setObjectName(u"solar-date-sheet"_s);
        setWindowTitle(label);
        setAccessibleName(label);
        auto *title = new TextBlock(label, this);
        TextStyle style = currentTheme().titleMedium;
        style.weight = QFont::Bold;
        title->setTextStyle(style);
        column()->addWidget(title);

        auto *parts = new QHBoxLayout;
        parts->setSpacing(8);
        m_yearButton = new PartButton(u"سال"_s, this);
        m_monthButton = new PartButton(u"ماه"_s, this);
        m_dayButton = new PartButton(u"روز"_s, this);
        m_yearButton->setObjectName(u"solar-date-year"_s);
        m_monthButton->setObjectName(u"solar-date-month"_s);
        m_dayButton->setObjectName(u"solar-date-day"_s);
        for (PartButton *button : {m_yearButton, m_monthButton, m_dayButton})
            parts->addWidget(button, 1);
        column()->addLayout(parts);
        connect(m_yearButton, &QAbstractButton::clicked, this, [this] { openPart(Part::Year); });
        connect(m_monthButton, &QAbstractButton::clicked, this, [this] { openPart(Part::Month); });
        connect(m_dayButton, &QAbstractButton::clicked, this, [this] { openPart(Part::Day); });

        m_errorBlock = new TextBlock(QString(), this);
        m_errorBlock->setObjectName(u"solar-date-error"_s);
        m_errorBlock->setColor([](const Theme &theme) { return theme.colors.error; });
        column()->addWidget(m_errorBlock);

        auto *confirm = new FilledButton(pickDateText(), this);
        confirm->setObjectName(u"solar-date-confirm"_s);
        connect(confirm, &QAbstractButton::clicked, this, [this] { confirmDate(); });
        column()->addWidget(confirm);
        auto *clear = new TonalButton(u"پاک کردن تاریخ"_s, this);
        clear->setObjectName(u"solar-date-clear"_s);
        // Clearing is an accepted result with an empty value, so the field can tell it from a
        // dismissal, which leaves its text as it was.
        connect(clear, &QAbstractButton::clicked, this, [this] {
            m_value.clear();
            accept();
        });
        column()->addWidget(clear);
        // Comes last, since it writes to the buttons and the error block made above.
        rebuild();
    }

    QString value() const { return m_value; }

private:
    // Copies the current parts and error into the widgets; it is called after each change to them.
    // The month name is looked up at m_month - 1, so month 1 reads entry 0.
    void rebuild()
    {
        m_yearButton->setValue(persianDigits(m_year));
        m_monthButton->setValue(solarMonthNames().at(std::size_t(m_month - 1)));
        m_dayButton->setValue(persianDigits(m_day));
        m_errorBlock->setText(m_error);
        m_errorBlock->setVisible(!m_error.isEmpty());
        // The error line changes the height the sheet needs, so a sheet on screen is placed again.
        // Before the first show this is left to showEvent().
        if (isVisible())
            place();
    }

    void confirmDate()
    {
        // The parts are joined without padding, as in 1370/1/1, and the parser decides whether
        // that day exists.
        const std::optional<QDateTime> day = parseProfileBirthDate(
            QString::number(m_year) + u'/' + QString::number(m_month) + u'/' + QString::number(m_day));
        // The last day itself is allowed. The year list stops at the last year, but its months and
        // days are not cut short, so a later day in that year is caught only here.
        if (day && (!m_lastDay || *day <= *m_lastDay)) {
            const QString iso = SolarDateField::isoText(*day);
            // The result is either Solar text or ISO 8601 text, by the field's option;
            // SolarDateField::parse() tells the two apart by the slash.
            m_value = m_solarText ? profileBirthDate(QVariant(iso)) : iso;
            accept();
            return;
        }
        // The sheet stays open with the chosen parts unchanged, so the reader can correct one of
        // them.
        m_error = u"تاریخ معتبر انتخاب کنید."_s;
        rebuild();
    }

    void openPart(Part part)
    {
        // One part list at a time: clicks that arrive while one is awaited are dropped. choose()
        // lifts the flag when it resumes.
        if (m_choosing)
            return;
        m_choosing = true;
        choose(QPointer<SolarDateSheet>(this), part);
    }

    // Static, with the guarded pointer taken by value into the coroutine frame, because the sheet
    // may be destroyed while the list is open. Up to the await it runs within the click, where the
    // sheet still exists; after it, `self` must be tested before use.
    static QCoro::Task<> choose(QPointer<SolarDateSheet> self, Part part)
    {
        QList<SolarPartPicker::Row> rows;
        QString caption;
        int value = 0;
        int initialIndex = 0;
        if (part == Part::Year) {
            caption = u"سال"_s;
            for (int year = self->m_lastYear; year >= SolarDateField::firstYear; --year)
                rows.append({year, persianDigits(year)});
            value = self->m_year;
            // Years run from newest to oldest, so the row is the distance from the last year: with
            // a last year of 1400, 1370 is row 30.
            initialIndex = self->m_lastYear - self->m_year;
        } else if (part == Part::Month) {
            caption = u"ماه"_s;
            for (int month = 1; month <= 12; ++month)
                rows.append({month, solarMonthNames().at(std::size_t(month - 1))});
            value = self->m_month;
            initialIndex = self->m_month - 1;
        } else {
            caption = u"روز"_s;
            // Only days that exist in the chosen month are offered.
            const int days = SolarDateField::monthLength(self->m_year, self->m_month);
            for (int day = 1; day <= days; ++day)
                rows.append({day, persianDigits(day)});
            value = self->m_day;
            initialIndex = self->m_day - 1;
        }
        auto *picker = new SolarPartPicker(caption, rows, value, initialIndex, self);
        std::optional<int> picked;
        // The value is taken in the callback so that the picker need not be touched after the
        // await. Capturing `picked` by reference works because it lives in the coroutine frame,
        // which outlasts the wait.
        const int result = co_await DialogService::current().showOnce(self, picker, [picker, &picked](int) {
            picked = picker->value();
        });
        if (!self)
            co_return;
        // Lifted before the checks below, so that a dismissed list does not block the next one.
        self->m_choosing = false;
        // Dismissed, or the date sheet already closed: nothing changes.
        if (result != QDialog::Accepted || !picked || !self->isVisible())
            co_return;
        if (part == Part::Year)
            self->m_year = *picked;
        else if (part == Part::Month)
            self->m_month = *picked;
        else
            self->m_day = *picked;
        // A new month or year may be shorter: day 31 with month 6 becomes 30 when month 7 is
        // picked, and day 30 of month 12 becomes 29 in a year where that month is shorter.
        self->m_day = std::clamp(self->m_day, 1, SolarDateField::monthLength(self->m_year, self->m_month));
        // The error spoke of the earlier combination; the new one is judged on the next
        // confirmation.
        self->m_error.clear();
        self->rebuild();
    }

    int m_year;
    int m_month;
    int m_day;
    int m_lastYear;
    std::optional<QDateTime> m_lastDay;
    bool m_solarText;
    QString m_error;
    // Filled only by a confirmed date; clearing empties it again. It means something only when the
    // sheet was accepted.
    QString m_value;
    bool m_choosing = false;
    PartButton *m_yearButton;
    PartButton *m_monthButton;
    PartButton *m_dayButton;
    TextBlock *m_errorBlock;
};

// The Solar year/month/day of a parsed value, through its ISO 8601 text.
std::optional<std::array<int, 3>> solarParts(const QDateTime &value)
{
    // Takes the way through text because the Solar conversion works on ISO 8601 strings. Text that
    // does not split into exactly three pieces gives none, and the callers then keep their
    // defaults.
    const QString solar = profileBirthDate(QVariant(SolarDateField::isoText(value)));
    const QStringList pieces = solar.split(u'/');
    if (pieces.size() != 3)
        return std::nullopt;
    return std::array<int, 3>{pieces.at(0).toInt(), pieces.at(1).toInt(), pieces.at(2).toInt()};
}

} // namespace

SolarDateField::SolarDateField(const QString &label, Options options, QWidget *parent)
    : QWidget(parent), m_label(label), m_options(std::move(options))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *button = new TonalButton(QString(), this);
    button->setIconName(u"outlined/calendar_month"_s);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(button, &QAbstractButton::clicked, this, &SolarDateField::openPicker);
    column->addWidget(button);
    m_button = button;
    m_errorBlock = new TextBlock(QString(), this);
    m_errorBlock->setTextStyle(currentTheme().bodySmall);
    m_errorBlock->setColor([](const Theme &theme) { return theme.colors.error; });
    m_errorBlock->hide();
    column->addWidget(m_errorBlock);
    // Needs both the button and the error block, so it ends the construction.
    redraw();
}

SolarDateField::~SolarDateField() = default;

// Setting the same text again is silent, which stops an echo from a listener. The button is
// redrawn before the signal, so listeners find the field up to date. An error already shown stays
// until clearError() or validate().
void SolarDateField::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    redraw();
    Q_EMIT textChanged(text);
}

// An empty text shows the prompt to pick a date; text that does not parse leaves nothing after the
// colon.
QString SolarDateField::caption() const
{
    QString shown;
    if (m_text.isEmpty())
        shown = pickDateText();
    else if (const std::optional<QDateTime> date = parse(m_text))
        shown = persianDateValue(isoText(*date));
    return m_label + u": "_s + shown;
}

void SolarDateField::redraw()
{
    m_button->setText(caption());
    m_errorBlock->setText(m_error);
    m_errorBlock->setVisible(!m_error.isEmpty());
}

// Only works out the message, without showing it; validate() stores and draws it. An empty text is
// an error solely for a required field, and an empty result means the text is acceptable.
QString SolarDateField::validationError() const
{
    if (m_text.isEmpty())
        return m_options.required ? u"تاریخ را انتخاب کنید."_s : QString();
    const std::optional<QDateTime> date = parse(m_text);
    if (!date)
        return u"تاریخ تولد معتبر انتخاب کنید."_s;
    // Compared with midnight of the last day, so that day passes: with a limit on 2024-05-14, the
    // text 2024-05-14 is accepted and 2024-05-15 refused.
    if (m_options.lastDate && *date > lastDay(*m_options.lastDate))
        return u"تاریخ تولد معتبر انتخاب کنید."_s;
    return {};
}

void SolarDateField::clearError()
{
    if (m_error.isEmpty())
        return;
    m_error.clear();
    redraw();
}

bool SolarDateField::validate()
{
    m_error = validationError();
    redraw();
    return m_error.isEmpty();
}

// The form of the text picks the parser: a slash means a Solar date such as 1370/1/1, digits and
// dashes alone a bare day, anything else a full ISO 8601 time. 2001-03-21 is read as
// 2001-03-21T00:00:00Z.
std::optional<QDateTime> SolarDateField::parse(const QString &text)
{
    if (text.contains(u'/'))
        return parseProfileBirthDate(text);
    // A bare day is that day whatever the local zone skips: its midnight in UTC, the form the
    // field itself writes.
    const bool dayOnly = !text.isEmpty()
        && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u'-' || (c >= u'0' && c <= u'9'); });
    if (dayOnly)
        return parseIsoDateTime(text + u"T00:00:00Z"_s);
    return parseIsoDateTime(text);
}

// A local time is written without a zone mark, keeping its clock reading; other times are
// converted to UTC and marked Z, so 12:00 at +03:30 becomes 08:30:00.000Z.
QString SolarDateField::isoText(const QDateTime &value)
{
    if (value.timeSpec() == Qt::LocalTime)
        return value.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
    return value.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u'Z';
}

int SolarDateField::monthLength(int year, int month)
{
    if (month >= 1 && month <= 6)
        return 31;
    if (month >= 7 && month <= 11)
        return 30;
    // The twelfth month has 30 days only in a leap year, so the parser is asked whether its 30th
    // exists instead of repeating the leap rule here.
    return parseProfileBirthDate(QString::number(year) + u"/12/30"_s) ? 30 : 29;
}

// The scroll offset that puts row `index` at the top, held back near the end of the list. If rows
// were 48 high, 31 of them would make 1488 and cap the offset at 1188, so index 30 gives 1188
// instead of 1440. Short lists and negative indexes give 0.
int SolarDateField::initialOffset(int rows, int index)
{
    return qMin(rowHeight * qMax(0, index), qMax(0, rowHeight * rows - 300));
}

QDateTime SolarDateField::lastDay(const QDateTime &lastDate)
{
    // Takes the date as it reads in its own zone and does not convert it: 23:00 on 14 May at
    // +03:30 becomes 14 May 00:00 UTC. Days picked or typed can then be compared by day alone.
    return QDateTime(lastDate.date(), QTime(0, 0), Qt::UTC);
}

void SolarDateField::openPicker()
{
    // A second click while the sheet is awaited must not open another; pick() holds m_picking for
    // that time.
    if (!isEnabled() || m_picking)
        return;
    pick();
}

QCoro::Task<> SolarDateField::pick()
{
    // The field may be destroyed while the sheet is open, so members are reached through `this`
    // only before the await and through `self` after it.
    QPointer<SolarDateField> self(this);
    m_picking = true;
    if (QWidget *focus = QApplication::focusWidget(); focus && window()->isAncestorOf(focus))
        focus->clearFocus();

    // The starting day when a birth date field has no readable text, or when the Solar conversion
    // yields none.
    int year = 1370;
    int month = 1;
    int day = 1;
    std::optional<QDateTime> start = parse(m_text);
    // Fields for other dates start from the current day instead.
    if (!start && !m_options.birthDate)
        start = Clock::current().now();
    if (const std::optional<QDateTime> date = start) {
        if (const auto parts = solarParts(*date)) {
            year = (*parts)[0];
            month = (*parts)[1];
            day = (*parts)[2];
        }
    }
    int lastYearShown = lastYear;
    std::optional<QDateTime> lastDayShown;
    if (m_options.lastDate) {
        lastDayShown = lastDay(*m_options.lastDate);
        // The limit's Solar year shortens the year list, kept within the field's own range so that
        // the list holds at least one year.
        if (const auto parts = solarParts(*m_options.lastDate))
            lastYearShown = std::clamp((*parts)[0], firstYear, lastYear);
    }
    // The shown year must have a row in the list, or its position would be negative or past the
    // end.
    year = std::clamp(year, firstYear, lastYearShown);

    auto *sheet = new SolarDateSheet(m_label, year, month, day, lastYearShown, lastDayShown, m_options.solarText,
                                     window());
    QString value;
    // Read while the callback runs, so the sheet is not needed after the await.
    const int result = co_await DialogService::current().showOnce(this, sheet, [sheet, &value](int) {
        value = sheet->value();
    });
    if (!self)
        co_return;
    // Released before setText(), whose signal may lead a listener to open the picker again.
    self->m_picking = false;
    // An accepted empty value clears the field. A field disabled while the sheet was open keeps
    // its text.
    if (result == QDialog::Accepted && self->isEnabled())
        self->setText(value);
    // The keyboard taken away as the sheet opened comes back to the field the sheet answered,
    // from nowhere or from the page holding it meanwhile, unless the page gave it to another
    // control.
    const QWidget *holder = self->window()->focusWidget();
    if (self->m_button->isVisible() && self->m_button->isEnabled() && (!holder || !(holder->focusPolicy() & Qt::TabFocus)))
        giveFocusInView(self->m_button);
}

} // namespace korvath

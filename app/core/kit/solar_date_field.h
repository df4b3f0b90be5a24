#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;

namespace korvath {

class TextBlock;

struct SolarDateFieldOptions
{
    bool solarText = false;
    bool required = false;
    std::optional<QDateTime> lastDate; // the last selectable day
    // The picker of a field without a date opens at today; a birth date's at 1 Farvardin 1370,
    // nearer the day most users look for.
    bool birthDate = false;
};

// The one date input: a full-width tonal button "<label>: <date>" that opens a bottom sheet
// where year, month and day of the Solar Hijri calendar are picked separately. The value is
// text: Solar "1370/01/01" when `solarText` is set, else the ISO 8601 text of the day's UTC
// midnight ("1991-03-21T00:00:00.000Z"); empty text is no date. Validation runs only when the
// form asks (validate()); its error shows under the button.
class SolarDateField : public QWidget
{
    Q_OBJECT

public:
    using Options = SolarDateFieldOptions;

    explicit SolarDateField(const QString &label, Options options = {}, QWidget *parent = nullptr);
    ~SolarDateField() override;

    static constexpr int firstYear = 1200;
    static constexpr int lastYear = 1600;
    static constexpr int rowHeight = 56;
    static constexpr int listHeight = 360;

    QString label() const { return m_label; }

    // The value; every change, whoever makes it, redraws the field and emits textChanged.
    QString text() const { return m_text; }
    void setText(const QString &text);

    // Runs the validation and shows its error; true when there is none.
    bool validate();
    // The error shown under the button, empty when none.
    QString errorText() const { return m_error; }
    // Takes the error away until the next validation (the value it was about has changed).
    void clearError();
    // The error the value would have, without showing it.
    QString validationError() const;

    // Opens the date sheet (what tapping the field does); nothing while the field is disabled.
    void openPicker();
    QAbstractButton *button() const { return m_button; }
    // The caption of the button: the label, ": " and the shown value.
    QString caption() const;

    // The value rule: Solar "year/month/day" (any digits) when the text has "/", else an ISO
    // 8601 date or date-time. A zone-less date-time comes back in local time.
    static std::optional<QDateTime> parse(const QString &text);
    // The ISO 8601 text of a parsed value ("…Z" for UTC, no zone for local time).
    static QString isoText(const QDateTime &value);
    // Days in a Solar month; month 12 has 30 days exactly in the leap years of the conversion.
    static int monthLength(int year, int month);
    // The scroll offset a picker list opens at.
    static int initialOffset(int rows, int index);
    // Midnight UTC of the year, month and day that lastDate carries.
    static QDateTime lastDay(const QDateTime &lastDate);

Q_SIGNALS:
    void textChanged(const QString &text);

private:
    QCoro::Task<> pick();
    void redraw();

    QString m_label;
    Options m_options;
    QString m_text;
    QString m_error;
    QAbstractButton *m_button;
    TextBlock *m_errorBlock;
    bool m_picking = false;
};

} // namespace korvath

#pragma once

#include <QString>
#include <QWidget>

namespace korvath {

class ClockAnimation;

// The live-minute badge of a match in play: the server's minute text in Persian digits (or
// "زنده" without one), a minute mark when the text is a numeric minute, a dot with a pulsing
// halo, and "زنده" after a numeric minute. Green while current, grey when stale (then the word
// and the pulse go). The pulse runs only for a current numeric minute while motion is not
// reduced and the badge is shown.
class LiveMatchClock : public QWidget
{
    Q_OBJECT

public:
    LiveMatchClock(const QString &clock, bool stale, QWidget *parent = nullptr);

    static constexpr QRgb currentColor = 0xFF16833F;
    static constexpr QRgb staleColor = 0xFF64748B;
    static constexpr QRgb fillColor = 0xFFEDF8F1;
    static constexpr int pulseMs = 1800;

    // Whether the trimmed text is a numeric minute: 1–3 digits, optionally "+" and up to two
    // digits, or ":" and one or two.
    static bool isNumeric(const QString &clock);
    static QString screenReaderLabelFor(const QString &clock, bool stale);

    void setValues(const QString &clock, bool stale);
    // Starts or stops the pulse as the current values and settings ask.
    void sync();

    QString clockText() const { return m_clock; }
    bool isStale() const { return m_stale; }
    bool numeric() const { return isNumeric(m_clock); }
    bool isPulsing() const;
    QColor color() const;
    // What the badge shows: the minute in Persian digits, or "زنده".
    QString shownText() const;
    bool showsLiveWord() const { return numeric() && !m_stale; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QString m_clock;
    bool m_stale;
    ClockAnimation *m_pulse = nullptr; // made on first use
};

} // namespace korvath

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace korvath {

class TextBlock;

// The one way a text input keeps to a length limit and says so, on a QLineEdit, a QPlainTextEdit
// or a QTextEdit. The limit counts UTF-16 units, or on a multi-line input characters as the
// reader sees them where the portal counts those. Its note, which the input's owner places
// under the input:
// 1. An edit the limit cuts (a paste, a drop, a key at the limit) is cut to it, and a line says
//    so, "متن از سقف ۲,۰۰۰ نویسه بلندتر بود و کوتاه شد.", until the next edit. A multi-line
//    input loses the end of what was put in, not the text after it.
// 2. A stored text shown whole past the limit says it is longer ("این متن از سقف ۲,۰۰۰ نویسه
//    بلندتر است."); edits may shorten it, never lengthen it past the larger of the limit and
//    its length.
// 3. The count, "۱,۸۵۰ / ۲,۰۰۰" in Persian digits, shows from nine tenths of a limit of 50 or
//    more (a shorter limit is a code's format, which its own check tells), or always where the
//    form asks for a counter.
// A text set from code is cut without a word. A line edit keeps to its own limit, which tells a
// cut whatever validator it has; a multi-line input is cut here, after its filter.
class LengthLimit : public QObject
{
    Q_OBJECT

public:
    enum class Count { NearLimit, Always };
    // What a limit counts: UTF-16 units, or user-perceived characters (grapheme clusters: a
    // letter with its marks, an emoji sequence), which only a multi-line input counts.
    enum class Unit { CodeUnits, Characters };
    // What a new limit does to a text already past it: cuts it without a word, or keeps it whole
    // as a stored text is kept (said, and only shortened).
    enum class Past { Cut, Kept };

    LengthLimit(QWidget *input, int limit);

    // The line under the input (hidden while it says nothing); its owner places it.
    QWidget *note() const { return m_note; }
    TextBlock *lineBlock() const { return m_line; }
    TextBlock *countBlock() const { return m_count; }

    // 0: no limit.
    void setLimit(int limit, Past past = Past::Cut);
    int limit() const { return m_limit; }
    void setCount(Count count);
    // Counts the limit in this unit from now on (a multi-line input only for Characters).
    void setUnit(Unit unit);
    Unit unit() const { return m_unit; }
    // Rewrites every change to a multi-line input, from code too, before the limit (a line
    // edit's filter is its validator, which does the same).
    void setFilter(std::function<QString(const QString &)> filter);
    // A text set from code: cut to the limit, no word about it.
    void setText(const QString &text);
    // A stored text, shown whole even past the limit.
    void showStoredText(const QString &text);
    QString text() const;
    // Whether the last edit was cut.
    bool wasCut() const { return m_cut; }
    // A text about to go into a multi-line input over `replaced` (a paste, a drop: PasteGuard):
    // the part of it that fits, cut before it goes in. The edit counts as cut until
    // finishInsertion().
    QString fitInsertion(const QString &text, const QString &replaced);
    void finishInsertion();

    // A text's length in a unit.
    static qsizetype length(QStringView text, Unit unit);

    static QString cutText(int limit);
    static QString overText(int limit);
    static QString countText(qsizetype length, int limit);
    // The length from which the count shows near a limit; none for a limit too short to count.
    static int countFrom(int limit);

Q_SIGNALS:
    // The input's text once an edit has been kept to the rules (once per edit, from code too).
    void changed(const QString &text);

protected:
    // The note placed by its owner shows what it has to say.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The limit edits meet now: the limit, or the length of a longer stored text as far as the
    // user has shortened it; 0 for none.
    int currentLimit() const;
    qsizetype measured(const QString &text) const { return length(text, m_unit); }
    void applyLineLimit();
    void setInputText(const QString &text);
    void lineRejected();
    void lineEdited();
    void linesChanged();
    void cutLines(int limit);
    void refresh();

    QPointer<QWidget> m_input;
    int m_limit = 0;
    int m_allowance = 0;
    Count m_countMode = Count::NearLimit;
    Unit m_unit = Unit::CodeUnits;
    std::function<QString(const QString &)> m_filter;
    QPointer<QWidget> m_note;
    TextBlock *m_line;
    TextBlock *m_count;
    bool m_cut = false;
    // A line edit's cut is told before the edit it belongs to is: that edit keeps it.
    bool m_cutPending = false;
    bool m_fromCode = false;
    bool m_rewriting = false;
    // An insertion under way was cut before it went in.
    bool m_insertionCut = false;
    // Where the last change to a multi-line input put text in, and how much.
    int m_insertedAt = -1;
    int m_inserted = 0;
};

} // namespace korvath

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QInputMethodEvent;
class QKeyEvent;
class QTextDocument;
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
// What goes in is cut before it goes in, so that the undo history holds no text past the limit
// and no cut of its own: a key that does not fit is refused and leaves no step, a paste or a
// drop (PasteGuard) and an input method's text go in cut, and undo and redo bring back what the
// input held, as in any editor. A cut keeps whole characters as the reader sees them, in either
// count, and never ends on a zero-width non-joiner. A text set from code is cut without a word
// and starts the history anew; anything else that gets past the limit (a change from code) is
// cut, within the change's own undo step where Qt lets the cut join it.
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
    // A text about to go in over the part of the input's text from `from` to `to` (a paste, a
    // drop: PasteGuard, LinePasteGuard): the part of it that fits, cut before it goes in. Where
    // it was cut, the change it makes says so; finishInsertion() says so even where none comes.
    QString fitInsertion(const QString &text, qsizetype from, qsizetype to);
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
    // The most an edit may leave: the limit, or the length of a longer text the input holds (a
    // stored one, one an undo brought back), which edits only shorten; 0 for none.
    qsizetype bound() const;
    qsizetype measured(QStringView text) const { return length(text, m_unit); }
    // The part of `text` that fits over the input's text from `from` to `to`.
    QString fitted(const QString &text, qsizetype from, qsizetype to) const;
    bool editable() const;
    // A key that would take the input past its bound is refused whole, and said.
    bool keyRefused(QKeyEvent *event);
    // An input method's text is cut to the room before it goes in.
    void fitCommit(QInputMethodEvent *event);
    void applyLineLimit();
    void setInputText(const QString &text);
    void lineRejected();
    void linesChanged();
    // Whether the last change to the document was a step through its undo history.
    bool steppedThroughHistory(const QTextDocument *document) const;
    void cutLines(qsizetype limit);
    void refresh();

    QPointer<QWidget> m_input;
    int m_limit = 0;
    // The input's text as last kept, measured.
    qsizetype m_length = 0;
    Count m_countMode = Count::NearLimit;
    Unit m_unit = Unit::CodeUnits;
    std::function<QString(const QString &)> m_filter;
    QPointer<QWidget> m_note;
    TextBlock *m_line;
    TextBlock *m_count;
    bool m_cut = false;
    bool m_fromCode = false;
    bool m_rewriting = false;
    // An insertion under way was cut before it went in (or, on a line edit, by its own limit).
    bool m_insertionCut = false;
    // Where the last change to a multi-line input put text in, and how much.
    int m_insertedAt = -1;
    int m_inserted = 0;
    // The document's undo history as the last change left it.
    int m_undoSteps = 0;
    int m_redoSteps = 0;
};

} // namespace korvath

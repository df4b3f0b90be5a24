#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QLineEdit;

namespace korvath {

// The one way a line edit rewrites what goes into it (digits turned to ASCII, what the field does
// not take dropped, a number kept to its form):
// 1. Every change of its text, typed, pasted or set from code, is rewritten before anyone hears
//    of it: textEdited and textChanged only ever carry the rewritten text. The rewrite is the
//    line edit's validator; nothing else is set as one.
// 2. Undo always undoes. Qt starts a line edit's history anew whenever its validator rewrites
//    the text, so a rewritten key could never be undone, nor anything before it. The line edit
//    keeps a history of its own instead: each edit is one step, its rewrite with it; undo (the
//    keys, the menu's) gives back the text before the edit, redo the text after it, the caret at
//    the change, and both tell their listeners as an edit does. An edit that leaves the text as
//    it was (a letter dropped) is no step; a text set from code starts the history anew.
class LineRewrite : public QObject
{
    Q_OBJECT

public:
    // Takes a text and its caret; gives the text kept, and moves the caret with it.
    using Rule = std::function<QString(const QString &text, int &caret)>;

    // Rewrites every change of `line` by `rule` from now on, in place of a rule attached before;
    // a null rule rewrites nothing again, and Qt's own history takes over.
    static void attach(QLineEdit *line, Rule rule);
    static LineRewrite *of(const QLineEdit *line);

    // A rule that rewrites the whole text, the caret after what it keeps of the text before it.
    static Rule wholeText(std::function<QString(const QString &)> rewrite);
    // ASCII digits only: Persian and Arabic-Indic ones become ASCII, anything else goes, and the
    // caret stays after the digit it followed (AccountDigitsFormatter).
    static Rule accountDigits();

    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }
    void undo();
    void redo();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    LineRewrite(QLineEdit *line, Rule rule);
    void setRule(Rule rule);
    void changed(const QString &text);
    // Takes the line edit to the last text of `from`, keeping what it leaves on `to`.
    void step(QStringList &from, QStringList &to);

    QLineEdit *m_line;
    // The texts before each step, the last one the newest; the texts undone, likewise.
    QStringList m_undo;
    QStringList m_redo;
    QString m_current;
    // The line edit said an edit is coming: the change that follows is one.
    bool m_editing = false;
    bool m_stepping = false;
};

} // namespace korvath

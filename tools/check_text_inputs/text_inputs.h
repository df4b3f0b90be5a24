#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace korvath::tools {

// A multi-line input of Qt's own made, held or derived from outside the guard's header: it takes
// a paste or a drop unguarded (a clipboard with no format ends the program under Qt 6.4, a paste
// of millions of characters goes in whole). QPlainTextEdit and QTextEdit have their guarded kinds,
// GuardedPlainTextEdit and GuardedTextEdit; QTextBrowser has none, and a read-only
// GuardedTextEdit shows what it would.
//
// Refused: `new` of one, std::make_unique or make_shared of one, one made as a value or a
// temporary (QTextEdit box; QTextEdit(parent)), an alias of one, and a class derived from one.
// Pointers and references to one, its members and enumerations (QTextEdit::WidgetWidth,
// &QTextEdit::textChanged, QTextEdit::keyPressEvent(event)), a cast to one, a forward
// declaration, an include, and anything in a comment or a string pass. The guard's header may
// derive from them and call their constructors.
struct TextInputFinding
{
    QString file; // as the caller names it
    int line = 0; // 0: the file cannot be read
    QString kind; // QPlainTextEdit, QTextEdit or QTextBrowser
    QString how; // "made with new", "derived from", ...

    QString describe() const;
};

// The bare text inputs of one C++ source text (file left empty), in order; `guard` where the
// text is the guard's header.
QList<TextInputFinding> bareTextInputs(const QString &source, bool guard = false);

// Every bare text input in the .h and .cpp files under the given folders (and in the given files,
// whatever their names), each path relative to the root; `guard` is the guard's header,
// relative to the root.
QList<TextInputFinding> checkTextInputs(const QString &root, const QString &guard, const QStringList &paths);

} // namespace korvath::tools

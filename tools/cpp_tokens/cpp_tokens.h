#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace korvath::tools {

// One token of C++ code, with the line it starts on.
struct CppToken
{
    enum class Kind { Word, Number, String, Character, Punctuation };

    Kind kind = Kind::Punctuation;
    // A literal reads as one placeholder ("\"\"", "''", a number as "0"); anything else as it
    // is written.
    QString text;
    int line = 0;
    // A string literal's characters between its quotes as they are written (escapes left as
    // they are; a raw string's inside its parentheses).
    QString value;
    // A literal's user-defined suffix written right after it ("_s"), which belongs to it.
    QString suffix;
    // Whether a string literal is raw (R"(…)"): its value holds no escapes.
    bool raw = false;
};

// Whether a word of code starts with this character (letters of ASCII and "_").
bool isIdentifierStart(QChar c);

// The code of a source text as tokens: comments go, and a string or character literal (a raw
// one included) becomes one token, its prefix (u, u8, L, R…) and suffix with it. Preprocessor
// lines stay as code.
QList<CppToken> cppTokens(const QString &source);

// For every bracket ((, [, {), the index of its partner, or -1 when it has none (an unbalanced
// preprocessor branch, say).
QList<qsizetype> bracketPartners(const QList<CppToken> &tokens);

// Whether the brace at `brace` opens a lambda's body: [captures] {, or [captures](parameters)
// with perhaps specifiers and a trailing return type before it.
bool opensLambdaBody(const QList<CppToken> &tokens, const QList<qsizetype> &partners, qsizetype brace);

// The .h and .cpp files under the given folders, and the given files whatever their names, each
// path relative to the root, in path order and once. A path that names no folder is kept as a
// file, so that one that is not there can be reported.
QStringList cppSourceFiles(const QString &root, const QStringList &paths);

} // namespace korvath::tools

/*
 * Finds where C++ text makes, holds, renames or derives from one of Qt's multi-line text widgets.
 * TextInputScan stops at each token that names such a widget, and use() decides from the
 * neighbouring tokens whether that use is refused and in what words. The guard flag lifts just two
 * refusals, deriving and calling a constructor, and checkTextInputs sets it for the one file whose
 * path matches the guard's header.
 */
#include "text_inputs.h"

#include "cpp_tokens.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace korvath::tools {

namespace {

// The keys decide which names are scanned for, and the values are the replacements describe()
// recommends, so a new kind needs just an entry here.
const QHash<QString, QString> guardedKinds{{u"QPlainTextEdit"_s, u"GuardedPlainTextEdit"_s},
                                           {u"QTextEdit"_s, u"GuardedTextEdit"_s},
                                           {u"QTextBrowser"_s, u"a read-only GuardedTextEdit"_s}};

// What may stand in a base list between its colon and a base class.
const QSet<QString> baseListWords{u"public"_s, u"protected"_s, u"private"_s, u"virtual"_s, u","_s, u"::"_s,
                                  u"<"_s,      u">"_s};
// A maker is recognised by the name right before the angle bracket, with or without std:: in
// front.
const QSet<QString> makers{u"make_unique"_s, u"make_shared"_s, u"make_unique_for_overwrite"_s};
// Words that may stand before ::QTextEdit, which name no scope.
const QSet<QString> keywords{u"new"_s,     u"return"_s,    u"co_return"_s, u"throw"_s,  u"const"_s,
                             u"typename"_s, u"class"_s,    u"struct"_s,    u"public"_s, u"protected"_s,
                             u"private"_s, u"virtual"_s,   u"friend"_s,    u"using"_s,  u"typedef"_s};
// Words after a type that do not name what it declares.
const QSet<QString> qualifiers{u"const"_s, u"volatile"_s, u"final"_s};

class TextInputScan
{
public:
    TextInputScan(const QString &source, bool guard) : m_tokens(cppTokens(source)), m_guard(guard) {}

    QList<TextInputFinding> findings() const
    {
        QList<TextInputFinding> found;
        for (qsizetype i = 0; i < m_tokens.size(); ++i) {
            if (m_tokens.at(i).kind != CppToken::Kind::Word || !guardedKinds.contains(text(i)))
                continue;
            if (const QString how = use(i); !how.isEmpty())
                found.append({{}, m_tokens.at(i).line, text(i), how});
        }
        return found;
    }

private:
    QString text(qsizetype index) const
    {
        return index >= 0 && index < m_tokens.size() ? m_tokens.at(index).text : QString();
    }
    bool isWord(qsizetype index) const
    {
        return index >= 0 && index < m_tokens.size() && m_tokens.at(index).kind == CppToken::Kind::Word;
    }

    // How the name at `at` is used, where that is refused; empty where it is not.
    QString use(qsizetype at) const
    {
        // `start` is where the name begins with a leading :: included, so the tests below see what
        // stands before the whole name.
        qsizetype start = at;
        if (text(at - 1) == u"::") {
            // A name of some other scope; ::QTextEdit is Qt's.
            if (isWord(at - 2) && !keywords.contains(text(at - 2)))
                return {};
            start = at - 1;
        }
        const QString next = text(at + 1);
        const QString before = text(start - 1);
        // Its members, enumerations, constructors named to inherit them.
        if (next == u"::")
            return {};
        if ((before == u"class" || before == u"struct") && next == u";")
            return {};
        if (before == u"new")
            return u"made with new"_s;
        // A pointer such as std::unique_ptr<QTextEdit> box passes, as unique_ptr is no maker and
        // no :: follows; qobject_cast<QTextEdit *> passes because an asterisk follows the name.
        if (before == u"<" && next == u">" && (makers.contains(text(start - 2)) || text(at + 2) == u"::"))
            return u"made"_s;
        // In using Box = QTextEdit; the word using stands three tokens before the name.
        if (before == u"typedef" || (before == u"=" && text(start - 3) == u"using"))
            return u"named again"_s;
        // Has to come before the test for a brace: in class Box : public QTextEdit { the name is
        // followed by one too, and would otherwise be reported as made.
        if (inBaseList(start))
            return m_guard ? QString() : u"derived from"_s;
        // In the guard's header this lets a constructor pass its parent on to the base, as in
        // QTextEdit(parent).
        if (next == u"(" || next == u"{")
            return m_guard ? QString() : u"made"_s;
        // QTextEdit box; is refused here, while QTextEdit *box and QTextEdit const *box pass. The
        // guard's header gets no exception.
        if (isWord(at + 1) && !qualifiers.contains(next))
            return u"held by value"_s;
        return {};
    }

    // Whether the name starting at `start` is a base of the class whose head it stands in.
    bool inBaseList(qsizetype start) const
    {
        qsizetype at = start - 1;
        // class and struct are words as well, so they need their own stop. Running off the front
        // gives an empty text, which is no colon.
        while (at >= 0 && (baseListWords.contains(text(at)) || isWord(at)) && text(at) != u"class" && text(at) != u"struct")
            --at;
        if (text(at) != u":")
            return false;
        // class Name [final] : ...
        qsizetype head = at - 1;
        if (text(head) == u"final")
            --head;
        // A colon alone proves nothing: after an access label such as public: the walk also ends
        // at one, but no class or struct stands before that word.
        return isWord(head) && (text(head - 1) == u"class" || text(head - 1) == u"struct");
    }

    QList<CppToken> m_tokens;
    bool m_guard;
};

} // namespace

QString TextInputFinding::describe() const
{
    if (line == 0)
        return u"%1: cannot be read"_s.arg(file);
    return u"%1:%2: a bare %3 %4; use %5, which guards what is pasted or dropped into it"_s.arg(file)
        .arg(line)
        .arg(kind, how, guardedKinds.value(kind));
}

QList<TextInputFinding> bareTextInputs(const QString &source, bool guard)
{
    return TextInputScan(source, guard).findings();
}

QList<TextInputFinding> checkTextInputs(const QString &root, const QString &guard, const QStringList &paths)
{
    const QDir base(QDir(root).absolutePath());
    // Both sides of the comparison are cleaned, so ./ui/guard.h and ui/guard.h match.
    const QString guardPath = QDir::cleanPath(guard);
    QList<TextInputFinding> all;
    for (const QString &path : cppSourceFiles(root, paths)) {
        QFile file(base.filePath(path));
        if (!file.open(QIODevice::ReadOnly)) {
            // Recorded as a finding, so an unreadable file makes the check fail and is not passed
            // over.
            all.append({path, 0, {}, {}});
            continue;
        }
        // The guard's header is scanned like the rest, with the flag set: new, an alias or a value
        // held there is still refused.
        for (TextInputFinding found : bareTextInputs(QString::fromUtf8(file.readAll()), QDir::cleanPath(path) == guardPath)) {
            found.file = path;
            all.append(found);
        }
    }
    return all;
}

} // namespace korvath::tools

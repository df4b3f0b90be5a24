#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace korvath {

// One run of an entry message paragraph: text in one style, or a line break.
struct EntryMessageRun
{
    QString text;
    bool bold = false;
    bool italic = false;
    int link = -1; // index into the paragraph's links, -1 for none
    bool lineBreak = false;
};

// One block of an entry message as the dialog lays it out.
struct EntryMessageBlock
{
    enum class Kind {
        Paragraph, // runs of text, right to left
        Picture,   // a picture reference as written; the dialog resolves it
        List,      // one bulleted row per child block
        Column,    // child blocks one under the other
    };

    Kind kind = Kind::Paragraph;
    QList<EntryMessageRun> runs;     // Paragraph
    QStringList links;               // Paragraph: safe addresses, fully encoded
    QString source;                  // Picture: its "src"
    QString alt;                     // Picture: its "alt"
    QList<EntryMessageBlock> children; // List rows and Column blocks
};

// How deep hostile markup may nest before it stops adding structure: deeper lists and
// containers become plain paragraphs, deeper inline elements add no further runs.
inline constexpr int entryMessageDeepestBlock = 24;
inline constexpr int entryMessageDeepestSpan = 48;
// What the parser reads at most: no announcement (30 000 characters) comes near either.
inline constexpr int entryMessageDeepestMarkup = 128;
inline constexpr int entryMessageMostTags = 20000;

// The body of an entry message, from the small HTML set the editor produces: paragraphs and
// containers, "h2"/"h3" (bold), lists (bulleted), pictures, bold and italic, line breaks and
// safe links; every other tag only contributes its text. The walk is linear in the input.
QList<EntryMessageBlock> parseEntryMessage(const QString &html);

// A link or picture reference resolved against the public web site (https, path "/");
// accepted only as https without user information. An empty reference gives none.
std::optional<QUrl> safeEntryMessageLink(const QString &reference);

} // namespace korvath

#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace korvath {

// The editor's document model, written as a list of insert operations: text or an embed, each
// with its attributes. Line attributes belong to the newline that ends the line, inline
// attributes to the text. These are the attribute names, the same in the change list.
namespace EditorKey {
// Inline.
inline constexpr QStringView bold = u"bold";
inline constexpr QStringView italic = u"italic";
inline constexpr QStringView underline = u"underline";
inline constexpr QStringView strike = u"strike";
inline constexpr QStringView link = u"link";             // an address safeHtmlReference admits
inline constexpr QStringView color = u"color";           // "#aarrggbb"
inline constexpr QStringView background = u"background"; // "#aarrggbb"
// Of an image embed.
inline constexpr QStringView alt = u"alt";
inline constexpr QStringView width = u"width";
inline constexpr QStringView height = u"height";
// Line.
inline constexpr QStringView header = u"header";         // 2 or 3
inline constexpr QStringView align = u"align";           // "left", "right", "center", "justify"
inline constexpr QStringView direction = u"direction";   // "rtl", "ltr"
inline constexpr QStringView list = u"list";             // "bullet", "ordered"
inline constexpr QStringView blockquote = u"blockquote"; // true
// Embeds: {"image": address} and {"divider": "hr"}.
inline constexpr QStringView image = u"image";
inline constexpr QStringView divider = u"divider";
} // namespace EditorKey

bool isLineAttribute(QStringView key);
// Header, list and quote exclude each other on a line.
bool isExclusiveLineAttribute(QStringView key);

// A stretch of text with one set of inline attributes, or one embed.
struct EditorRun
{
    QString text;           // empty for an embed
    QJsonObject embed;      // {"image": …} or {"divider": "hr"}; empty for text
    QJsonObject attributes; // inline attributes

    bool isEmbed() const { return !embed.isEmpty(); }
    bool operator==(const EditorRun &other) const = default;
};

struct EditorLine
{
    QList<EditorRun> runs;
    QJsonObject attributes; // line attributes

    bool operator==(const EditorLine &other) const = default;
};

using EditorLines = QList<EditorLine>;

// Text as the document may hold it: no line breaks, tabs or no-break spaces (they become
// spaces), no control characters and no embed placeholder (they go), noncharacters and lone
// surrogates read as U+FFFD.
QString editorPlainText(QStringView text);
// Whether a character of text is kept as it is (true), or `replacement` holds what stands for
// it (nothing when it goes). White space is the caller's.
bool editorCharacterKept(char32_t c, QString *replacement);
// Walks the code points of UTF-16 text, lone surrogates as U+FFFD.
template<typename Visit>
void forEachCodePoint(QStringView text, Visit visit)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            visit(QChar::surrogateToUcs4(c, text[i + 1]), text.sliced(i, 2));
            ++i;
        } else if (c.isSurrogate()) {
            visit(char32_t(0xFFFD), QStringView(u"\uFFFD"));
        } else {
            visit(char32_t(c.unicode()), text.sliced(i, 1));
        }
    }
}

// Appends a text run, joined to the previous run when its attributes are the same.
void appendEditorText(EditorLine &line, const QString &text, const QJsonObject &attributes);

// Gives every line the direction right-to-left and, when it has no alignment, the alignment
// right (how stored Persian text is loaded).
void normalisePersianLines(EditorLines &lines);

// The canonical change list: runs of equal attributes joined, a newline per line carrying the
// line's attributes (joined with the text before it when both carry none), never empty.
QJsonArray editorDelta(const EditorLines &lines);
QByteArray editorDeltaText(const EditorLines &lines);

// The colour of a CSS value (#rgb, #rgba, #rrggbb, #rrggbbaa, rgb(), rgba(), a colour name)
// as the model writes it, "#aarrggbb"; empty when unreadable.
QString editorColour(QStringView css);
// A model colour as CSS: "#rrggbb", or "#rrggbbaa" when not opaque.
QString cssColour(const QString &editorColour);

} // namespace korvath

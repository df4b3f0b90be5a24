// The editor's lines written as HTML that the sanitiser keeps unchanged.
#include "editorial/editor_html.h"

#include "editorial/html_fragment.h"
#include "editorial/safe_html.h"

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Writes only the exact keywords the importer accepts and leaves out other values. A centred
// right-to-left line gives "text-align:center;direction:rtl", and a line with neither attribute
// gives an empty string, for which openTag() writes no style.
QString lineStyle(const QJsonObject &attributes)
{
    QStringList pieces;
    const QString align = attributes.value(EditorKey::align).toString();
    if (align == u"left"_s || align == u"right"_s || align == u"center"_s || align == u"justify"_s)
        pieces.append(u"text-align:"_s + align);
    const QString direction = attributes.value(EditorKey::direction).toString();
    if (direction == u"rtl"_s || direction == u"ltr"_s)
        pieces.append(u"direction:"_s + direction);
    return pieces.join(u';');
}

// Writes the start tag only; the caller appends the matching end tag.
void openTag(QByteArray &out, const char *tag, const QString &style)
{
    out.append('<').append(tag);
    if (!style.isEmpty()) {
        out.append(" style=\"");
        appendHtmlAttributeValue(out, style);
        out.append('"');
    }
    out.append('>');
}

// Each space of the line that HTML would collapse (at either end, or after a space) becomes a
// no-break space.
QString withKeptSpaces(const EditorLine &line, qsizetype runIndex, const QString &text, qsizetype offset,
                       qsizetype lineLength)
{
    // Changes go into a copy while the test for a space before reads the original text. Three
    // spaces between two words therefore become one plain and two no-break spaces; read from the
    // copy, the third would follow a no-break space and stay plain.
    QString written = text;
    for (qsizetype i = 0; i < written.size(); ++i) {
        if (written.at(i) != u' ')
            continue;
        const qsizetype position = offset + i;
        bool previousSpace = false;
        if (i > 0)
            previousSpace = text.at(i - 1) == u' ';
        else if (position > 0) {
            // The last character of the text before, in an earlier run.
            for (qsizetype r = runIndex - 1; r >= 0; --r) {
                const EditorRun &run = line.runs.at(r);
                // An embed stands between the two texts, so a space after it does not count as
                // following another space.
                if (run.isEmbed())
                    break;
                // Empty runs are passed over, since the character that matters may lie further
                // back.
                if (!run.text.isEmpty()) {
                    previousSpace = run.text.back() == u' ';
                    break;
                }
            }
        }
        // Positions count over the whole line, so a space at the end of one run in mid-line stays
        // plain. A line of one space is both first and last and is written as a no-break space,
        // which the importer turns back into an ordinary one.
        if (position == 0 || position == lineLength - 1 || previousSpace)
            written[i] = QChar(0x00A0);
    }
    return written;
}

// Opens the formats from the outside in (link, strong, em, u, s, span) and puts each end tag at
// the front of the closing list, so they close in the reverse order. The offset is the run's start
// within the line and is needed only for the spaces.
void writeRun(QByteArray &out, const EditorLine &line, qsizetype runIndex, qsizetype offset, qsizetype lineLength)
{
    const EditorRun &run = line.runs.at(runIndex);
    const QJsonObject &attributes = run.attributes;
    QList<const char *> closing;
    const QString link = attributes.value(EditorKey::link).toString();
    // The link is written only if the sanitiser's check returns it unchanged; otherwise the run's
    // content is written without the link.
    if (!link.isEmpty() && safeHtmlReference(link) == link) {
        out.append("<a href=\"");
        appendHtmlAttributeValue(out, link);
        out.append("\">");
        closing.prepend("</a>");
    }
    if (run.isEmbed()) {
        if (run.embed.contains(EditorKey::image)) {
            out.append("<img");
            const std::optional<QString> source = safeHtmlReference(run.embed.value(EditorKey::image).toString());
            // With no admissible source the picture is written without src, and the importer reads
            // that back as a picture with an empty source.
            if (source) {
                out.append(" src=\"");
                appendHtmlAttributeValue(out, *source);
                out.append('"');
            }
            for (QStringView key : {EditorKey::alt, EditorKey::width, EditorKey::height}) {
                const QJsonValue value = attributes.value(key);
                // Sizes count only as strings, the form in which pictureAttributes() stores them.
                if (!value.isString())
                    continue;
                out.append(' ').append(key.toLatin1()).append("=\"");
                appendHtmlAttributeValue(out, value.toString());
                out.append('"');
            }
            out.append('>');
        } else {
            out.append("<hr>");
        }
    } else {
        auto wrap = [&out, &closing, &attributes](QStringView key, const char *open, const char *close) {
            if (attributes.value(key).toBool()) {
                out.append(open);
                closing.prepend(close);
            }
        };
        wrap(EditorKey::bold, "<strong>", "</strong>");
        wrap(EditorKey::italic, "<em>", "</em>");
        wrap(EditorKey::underline, "<u>", "</u>");
        wrap(EditorKey::strike, "<s>", "</s>");
        QStringList colours;
        const QString colour = cssColour(attributes.value(EditorKey::color).toString());
        // An empty result means there is no colour to write; the span appears only when at least
        // one of the two colours is present.
        if (!colour.isEmpty())
            colours.append(u"color:"_s + colour);
        const QString background = cssColour(attributes.value(EditorKey::background).toString());
        if (!background.isEmpty())
            colours.append(u"background-color:"_s + background);
        if (!colours.isEmpty()) {
            openTag(out, "span", colours.join(u';'));
            closing.prepend("</span>");
        }
        appendHtmlText(out, withKeptSpaces(line, runIndex, run.text, offset, lineLength));
    }
    for (const char *close : std::as_const(closing))
        out.append(close);
}

// Measures the whole line first, because the test for its last character needs the full length
// from the first run on. An embed counts as one character: "ab", a picture and "c" give the length
// 4 and the offsets 0, 2 and 3.
void writeLineContent(QByteArray &out, const EditorLine &line)
{
    qsizetype length = 0;
    for (const EditorRun &run : line.runs)
        length += run.isEmbed() ? 1 : run.text.size();
    qsizetype offset = 0;
    for (qsizetype i = 0; i < line.runs.size(); ++i) {
        writeRun(out, line, i, offset, length);
        offset += line.runs.at(i).isEmbed() ? 1 : line.runs.at(i).text.size();
    }
}

bool isRuleLine(const EditorLine &line)
{
    for (const EditorRun &run : line.runs) {
        if (run.isEmbed() && run.embed.contains(EditorKey::divider))
            return true;
    }
    return false;
}

// A plain line: a paragraph, or a div around a rule (a paragraph cannot hold one).
void writeParagraph(QByteArray &out, const EditorLine &line)
{
    // An HTML parser closes an open paragraph at a rule and makes another empty one from the
    // leftover end tag. Read back, a rule inside p would become three lines instead of one.
    const char *tag = isRuleLine(line) ? "div" : "p";
    openTag(out, tag, lineStyle(line.attributes));
    writeLineContent(out, line);
    out.append("</").append(tag).append('>');
}

} // namespace

// Walks the lines once, gathering neighbours that belong in one container. An empty line is
// written as an empty p, which the importer reads back as one empty line.
QString editorHtmlFromLines(const EditorLines &lines)
{
    QByteArray out;
    qsizetype i = 0;
    while (i < lines.size()) {
        const EditorLine &line = lines.at(i);
        const QString list = line.attributes.value(EditorKey::list).toString();
        const int header = line.attributes.value(EditorKey::header).toInt();
        // The list type is tested before the heading level, so a line that carries both is written
        // as a list item.
        if (list == u"bullet"_s || list == u"ordered"_s) {
            const char *tag = list == u"ordered"_s ? "ol" : "ul";
            out.append('<').append(tag).append('>');
            // Runs while the type stays the same: two bullet lines followed by an ordered one give
            // a ul with two items and then an ol with one. The first line meets the condition by
            // itself, so at least one item is written.
            while (i < lines.size() && lines.at(i).attributes.value(EditorKey::list).toString() == list) {
                openTag(out, "li", lineStyle(lines.at(i).attributes));
                writeLineContent(out, lines.at(i));
                out.append("</li>");
                ++i;
            }
            out.append("</").append(tag).append('>');
        } else if (header == 2 || header == 3) {
            const char *tag = header == 2 ? "h2" : "h3";
            openTag(out, tag, lineStyle(line.attributes));
            writeLineContent(out, line);
            out.append("</").append(tag).append('>');
            ++i;
        } else if (line.attributes.value(EditorKey::blockquote).toBool()) {
            out.append("<blockquote>");
            while (i < lines.size() && lines.at(i).attributes.value(EditorKey::blockquote).toBool()
                   && lines.at(i).attributes.value(EditorKey::list).toString().isEmpty()
                   && lines.at(i).attributes.value(EditorKey::header).toInt() == 0) {
                writeParagraph(out, lines.at(i));
                ++i;
            }
            out.append("</blockquote>");
        } else {
            writeParagraph(out, line);
            ++i;
        }
    }
    return htmlUtf8Text(out);
}

} // namespace korvath

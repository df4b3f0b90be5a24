/*
 * Turns outside text and CSS colours into the forms the line model holds, and flattens finished
 * lines into one list of insert operations. Text is filtered code point by code point, and
 * neighbouring runs with equal attributes are joined both while a line is built and again on
 * output, so models that differ only in how their text was split give the same bytes. Colours pass
 * through QColor, alpha first in the model and alpha last in CSS. No state is kept between calls.
 */
#include "editorial/editor_lines.h"

#include "editorial/safe_html.h"

#include <QColor>
#include <QJsonDocument>

#include <cmath>

namespace korvath {

using namespace Qt::StringLiterals;

bool isLineAttribute(QStringView key)
{
    return key == EditorKey::header || key == EditorKey::align || key == EditorKey::direction
        || key == EditorKey::list || key == EditorKey::blockquote;
}

// Alignment and direction are left out because they combine with any of the three.
bool isExclusiveLineAttribute(QStringView key)
{
    return key == EditorKey::header || key == EditorKey::list || key == EditorKey::blockquote;
}

// `replacement` is written only when the result is false; on true it keeps its old content, so
// test the result before reading it.
bool editorCharacterKept(char32_t c, QString *replacement)
{
    // U+FFFC is what a Qt text document stores in place of an embedded object, so in plain text it
    // would pass for an embed.
    if (isDroppedHtmlControl(c) || c == 0xFFFC) {
        replacement->clear();
        return false;
    }
    if (isHtmlNoncharacter(c)) {
        *replacement = QString(QChar(0xFFFD));
        return false;
    }
    return true;
}

QString editorPlainText(QStringView text)
{
    QString result;
    result.reserve(text.size());
    QString replacement;
    // `written` is a slice of the source, so a surrogate pair is appended whole. Each white-space
    // character becomes its own space: "a\r\nb" gives "a", two spaces, "b".
    forEachCodePoint(text, [&](char32_t c, QStringView written) {
        if (c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == 0x00A0 || c == 0x2028 || c == 0x2029)
            result.append(u' ');
        else if (editorCharacterKept(c, &replacement))
            result.append(written);
        else
            result.append(replacement);
    });
    return result;
}

// Empty text leaves the line untouched, so no empty run arises here. An embed in last place is
// never extended, even if its attributes match.
void appendEditorText(EditorLine &line, const QString &text, const QJsonObject &attributes)
{
    if (text.isEmpty())
        return;
    if (!line.runs.isEmpty()) {
        EditorRun &last = line.runs.last();
        if (!last.isEmbed() && last.attributes == attributes) {
            last.text.append(text);
            return;
        }
    }
    line.runs.append(EditorRun{text, {}, attributes});
}

void normalisePersianLines(EditorLines &lines)
{
    for (EditorLine &line : lines) {
        // Direction is overwritten but alignment only filled in, so a centred line stays centred
        // and a second pass changes nothing.
        line.attributes.insert(EditorKey::direction, u"rtl"_s);
        if (!line.attributes.contains(EditorKey::align))
            line.attributes.insert(EditorKey::align, u"right"_s);
    }
}

QJsonArray editorDelta(const EditorLines &lines)
{
    // An undefined `insert` marks a text operation, whose content is in `text`; an embed has its
    // object in `insert`.
    struct Operation
    {
        QJsonValue insert;
        QString text;
        QJsonObject attributes;
    };
    QList<Operation> operations;
    auto pushText = [&operations](const QString &text, const QJsonObject &attributes) {
        if (!operations.isEmpty()) {
            Operation &last = operations.last();
            // The last operation may come from an earlier line. Two plain lines "a" and "b"
            // therefore end as one insert "a\nb\n", while a header's newline stays separate from
            // its unformatted text.
            if (last.insert.isUndefined() && last.attributes == attributes) {
                last.text.append(text);
                return;
            }
        }
        operations.append(Operation{QJsonValue::Undefined, text, attributes});
    };
    for (const EditorLine &line : lines) {
        for (const EditorRun &run : line.runs) {
            if (run.isEmbed())
                operations.append(Operation{run.embed, {}, run.attributes});
            else if (!run.text.isEmpty())
                pushText(run.text, run.attributes);
        }
        pushText(u"\n"_s, line.attributes);
    }
    // No lines at all gives the same list as one empty line without attributes.
    if (lines.isEmpty())
        pushText(u"\n"_s, {});
    QJsonArray delta;
    for (const Operation &operation : std::as_const(operations)) {
        QJsonObject op{{u"insert"_s, operation.insert.isUndefined() ? QJsonValue(operation.text) : operation.insert}};
        if (!operation.attributes.isEmpty())
            op.insert(u"attributes"_s, operation.attributes);
        delta.append(op);
    }
    return delta;
}

QByteArray editorDeltaText(const EditorLines &lines)
{
    return QJsonDocument(editorDelta(lines)).toJson(QJsonDocument::Compact);
}

namespace {

int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

std::optional<QColor> hexColour(QStringView digits)
{
    QList<int> values;
    for (QChar c : digits) {
        const int value = hexDigitValue(c);
        if (value < 0)
            return std::nullopt;
        values.append(value);
    }
    // A single digit is doubled by multiplying by 17: f gives 15 * 17 = 255 and 8 gives 136, the
    // same as 88. Other lengths, including none, are refused.
    switch (values.size()) {
    case 3:
    case 4: {
        const int alpha = values.size() == 4 ? values[3] * 17 : 255;
        return QColor(values[0] * 17, values[1] * 17, values[2] * 17, alpha);
    }
    case 6:
    case 8: {
        const int alpha = values.size() == 8 ? values[6] * 16 + values[7] : 255;
        return QColor(values[0] * 16 + values[1], values[2] * 16 + values[3], values[4] * 16 + values[5], alpha);
    }
    default:
        return std::nullopt;
    }
}

std::optional<QColor> functionalColour(QStringView css)
{
    const bool withAlpha = css.startsWith(u"rgba(");
    if (!withAlpha && !css.startsWith(u"rgb("))
        return std::nullopt;
    if (!css.endsWith(u')'))
        return std::nullopt;
    // The prefix and the closing bracket are both checked by now, so the slice cannot run past the
    // end. "rgb()" leaves one empty part, which fails to parse as a number.
    const QStringView inside = css.sliced(withAlpha ? 5 : 4).chopped(1);
    QList<double> parts;
    for (QStringView part : inside.tokenize(u',')) {
        bool ok = false;
        const double value = part.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return std::nullopt;
        parts.append(value);
    }
    // The count must fit the prefix: three parts for rgb, four for rgba. Percentages and
    // space-separated values have already failed as numbers.
    if (parts.size() != (withAlpha ? 4 : 3))
        return std::nullopt;
    // Values are clamped before rounding, so 300 gives 255 and -5 gives 0. An alpha of 0.5 becomes
    // 127.5 and rounds to 128.
    auto channel = [](double value) { return int(std::lround(qBound(0.0, value, 255.0))); };
    const int alpha = withAlpha ? int(std::lround(qBound(0.0, parts[3], 1.0) * 255.0)) : 255;
    return QColor(channel(parts[0]), channel(parts[1]), channel(parts[2]), alpha);
}

} // namespace

QString editorColour(QStringView css)
{
    const QString value = css.trimmed().toString().toLower();
    std::optional<QColor> colour;
    // Hex is parsed here because QColor reads eight digits as alpha first, whereas CSS puts alpha
    // last: "#ff000080" must become "#80ff0000".
    if (value.startsWith(u'#')) {
        colour = hexColour(QStringView(value).sliced(1));
    } else if (value.startsWith(u"rgb")) {
        colour = functionalColour(value);
    } else if (!value.isEmpty() && std::all_of(value.cbegin(), value.cend(), [](QChar c) { return c >= u'a' && c <= u'z'; })) {
        const QColor named = QColor::fromString(value);
        if (named.isValid())
            colour = named;
    }
    if (!colour || !colour->isValid())
        return {};
    return colour->name(QColor::HexArgb);
}

QString cssColour(const QString &editorColour)
{
    const QColor colour = QColor::fromString(editorColour);
    if (!colour.isValid())
        return {};
    if (colour.alpha() == 255)
        return colour.name(QColor::HexRgb);
    // Alpha is padded to two digits, so 10 is written "0a"; a single digit would give a
    // seven-digit colour.
    return colour.name(QColor::HexRgb) + u"%1"_s.arg(colour.alpha(), 2, 16, QLatin1Char('0'));
}

} // namespace korvath

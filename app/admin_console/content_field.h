#pragma once

#include "admin_console/content_value.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

namespace korvath {

struct ContentLookup;

// What a rule of an item's data refuses: the field it names and what it says there.
struct ContentRefusal
{
    QString key;
    QString message;
};

// One field of a dynamic administration form: which key of the value map it edits, its
// caption, its input kind and its limits. The kinds:
//   text, long, lines, readonly, number, digits, money, signedMoney, iban, slug, identifier,
//   iso, dial, lengths, url, email, ltr, secret, bool, choice, date, dateOnly, object,
//   collection, rich, image, lookup (from the list it holds), "corporate:<record kind>";
// any other kind is edited as "text".
struct ContentField
{
    QString key;
    QString label;
    QString kind = QStringLiteral("text");
    // The list a "lookup" picks from, one of admin_console::lookups; a lookup without one asks
    // nothing and fails as a failed read does.
    const ContentLookup *lookup = nullptr;
    bool required = false;
    int maxLength = 400;
    int maxItems = 100;
    // The options of a "choice", in display order.
    QList<QPair<qint64, QString>> choices;
    // The sub-fields of an "object", or of each item of a "collection".
    QList<ContentField> fields;
    // Used when the map holds none; null means no default.
    QJsonValue defaultValue;
    // For a "collection": a rule over one item's fields together (a pair of bounds that must
    // agree), asked when an item is put in the list and when the list is checked; none passes.
    std::function<std::optional<ContentRefusal>(const ValueMap &item)> itemCheck;

    bool isLookup() const { return kind == QStringLiteral("lookup"); }
    bool isCorporate() const { return kind.startsWith(QStringLiteral("corporate:")); }
    // The text after "corporate:".
    QString kindArgument() const;
    // Kinds written left to right.
    bool isLeftToRight() const;
    // Kinds whose input takes digits only (Persian and Arabic-Indic digits become ASCII).
    bool isNumeric() const;
    // The label of a choice number, none when it is not one of the choices.
    std::optional<QString> choiceLabel(qint64 number) const;
};

// The body of a form: one entry per field, in field order, from the value map (which is not
// changed). A collection becomes a new list of item objects, each with "id" when the item has
// one, its fields' payload and "order" (its position from 0). Any other field takes the map's
// value, else its default, else false for "bool", [] for "lines" and null. Keys of the map
// that are not fields are left out.
QJsonObject contentPayload(const QList<ContentField> &fields, const ValueMap &values);
// The same body as a map of its own in that order (the item members in the order "id", the
// fields, "order"): what goes on the wire, through toOrderedJson(), since QJsonObject sorts
// its members.
ValueMap contentPayloadMap(const QList<ContentField> &fields, const ValueMap &values);

// The validation message of a text kind for the text in its field, none when it passes.
std::optional<QString> contentTextError(const ContentField &field, const QString &text);

// The whole number a "number" field's digits stand for, kept in the map and sent; none when
// the text is not digits or the number is too large to go exactly as JSON (beyond 2^53 − 1).
std::optional<qint64> contentWholeNumber(const QString &text);

// What the text field of a numeric kind keeps when an edit would give `proposed`: the edit
// with Persian and Arabic-Indic digits made ASCII when the whole text is then digits (for
// "signedMoney" one leading minus sign too), else the previous text.
QString contentNumericEdit(const ContentField &field, const QString &previous, const QString &proposed);

// The safe form of a "url" value: https with a host and no user information, or a path that
// starts with exactly one "/"; never a backslash, a control character or a format character
// (bidirectional controls, zero-width marks).
bool contentSafeUrl(const QString &text);

// The texts the kit shows.
namespace content_texts {
QString required();       // "این فیلد الزامی است."
QString choose();         // "انتخاب کنید"
QString chooseRecord();   // "انتخاب کنید."
QString money();          // "مبلغ صحیح به ریال وارد کنید؛ حداکثر ۱۸ رقم."
QString iban();           // "شبا باید IR و ۲۴ رقم باشد."
QString invalidValue();   // "مقدار معتبر وارد کنید."
QString safeLink();       // "پیوند امن وارد کنید."
QString chooseImage();    // "تصویر انتخاب کنید"
QString atLeastOneItem(); // "حداقل یک مورد اضافه کنید."
} // namespace content_texts

} // namespace korvath

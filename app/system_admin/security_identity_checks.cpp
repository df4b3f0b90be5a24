/*
 * Checks what was typed into the user and role form and leaves each verdict as error text on the
 * field concerned. validate() picks the checks by m_isUser and by whether m_id is set, since a new
 * account is asked for more than an existing one. The mobile and e-mail rules are separate
 * functions that return an empty string for acceptable text. firstInvalidField() keeps no state of
 * its own: it reads the texts back, so it reflects the last validate().
 */
#include "core/net/permissions.h"
#include "system_admin/admin_security_editors.h"

#include "core/kit/form_text_field.h"
#include "core/text/account_form_values.h"

#include <QRegularExpression>

// The checks of the user and role editor's form, each shown under its own field.
namespace korvath {

using namespace Qt::StringLiterals;

namespace {

const QString editorRequiredText = u"این فیلد الزامی است."_s;

} // namespace

QWidget *SecurityIdentityEditor::firstInvalidField() const
{
    // The order decides which field is returned when several have failed: with both email and
    // password wrong, email wins. A key the form has no field for yields null and is passed over.
    static const char *const order[] = {"title", "userName", "name", "family", "email", "mobile", "nationalCode",
                                        "password", "rePassword", "initialShares"};
    for (const char *key : order) {
        FormTextField *field = m_fields.value(QLatin1String(key));
        if (field && !field->errorText().isEmpty())
            return field;
    }
    return nullptr;
}

QString SecurityIdentityEditor::mobileError(const QString &text, const QString &countryCode)
{
    const QString invalid = u"شماره موبایل معتبر وارد کنید."_s;
    if (text.trimmed().isEmpty())
        return invalid;
    // The leading 0 is optional, so eleven digits from 09 and ten digits from 9 both match. For
    // other country codes only emptiness is refused.
    static const QRegularExpression iranian(u"^0?9[0-9]{9}\\z"_s);
    if (countryCode == u"+98"_s && !iranian.match(text).hasMatch())
        return invalid;
    return {};
}

QString SecurityIdentityEditor::emailError(const QString &text)
{
    // Wants one @ with text before it and a dot with text on both sides after it; inner spaces
    // fail, outer ones are trimmed first.
    static const QRegularExpression address(u"^[^\\s@]+@[^\\s@]+\\.[^\\s@]+\\z"_s);
    return address.match(text.trimmed()).hasMatch() ? QString() : u"ایمیل معتبر وارد کنید."_s;
}

bool SecurityIdentityEditor::validate()
{
    bool valid = true;
    // The text is set even when empty, which clears the message of an earlier run. Nothing stops
    // at the first failure, so one run marks all the bad fields. A key without a field leaves the
    // result alone.
    auto check = [&](const QString &key, const QString &error) {
        if (FormTextField *field = m_fields.value(key)) {
            field->setErrorText(error);
            valid = valid && error.isEmpty();
        }
    };
    // Reads the field without a null check, so it may only be given keys the current form has
    // made. Text of spaces alone counts as empty.
    auto required = [&](const QString &key) {
        return m_fields.value(key)->text().trimmed().isEmpty() ? editorRequiredText : QString();
    };
    if (!m_isUser) {
        check(u"title"_s, required(u"title"_s));
        return valid;
    }
    check(u"userName"_s, required(u"userName"_s));
    check(u"name"_s, required(u"name"_s));
    check(u"family"_s, required(u"family"_s));
    // An edited account's e-mail cannot be changed here: accounts made with a mobile number
    // alone have none, and must stay editable.
    if (!m_id) {
        // Emptiness is tested first, so an empty field is called required rather than malformed.
        const QString missing = required(u"email"_s);
        check(u"email"_s, missing.isEmpty() ? emailError(m_fields.value(u"email"_s)->text()) : missing);
    } else {
        check(u"email"_s, QString());
    }
    check(u"mobile"_s, mobileError(m_fields.value(u"mobile"_s)->text(), m_countryCode));
    check(u"nationalCode"_s, validAccountNationalCode(m_fields.value(u"nationalCode"_s)->text().trimmed())
                                 ? QString()
                                 : u"کد ملی معتبر نیست."_s);
    if (!m_id) {
        check(u"password"_s, required(u"password"_s));
        const QString missing = required(u"rePassword"_s);
        // Compared untrimmed, so a trailing space in one of the two makes them differ.
        const bool same = m_fields.value(u"rePassword"_s)->text() == m_fields.value(u"password"_s)->text();
        check(u"rePassword"_s, !missing.isEmpty() ? missing : same ? QString() : u"تکرار رمز یکسان نیست."_s);
        QString sharesError;
        // Without both conditions sharesError stays empty, so the check below clears an old
        // message and the field cannot block the form.
        if (m_createShareholder && allows(Permission::peopleEdit)) {
            // Ten digits at most fit a qint64, so the conversion cannot overflow: 9999999999 is
            // read correctly and then refused by the upper bound, and 0 by the lower one.
            static const QRegularExpression digits(u"^[0-9]{1,10}\\z"_s);
            const QString shares = m_fields.value(u"initialShares"_s)->text().trimmed();
            const bool whole = digits.match(shares).hasMatch();
            const qint64 count = whole ? shares.toLongLong() : 0;
            if (shares.isEmpty())
                sharesError = editorRequiredText;
            else if (!whole || count < 1 || count > 2147483647)
                sharesError = u"تعداد سهام معتبر وارد کنید."_s;
        }
        check(u"initialShares"_s, sharesError);
    }
    return valid;
}

} // namespace korvath

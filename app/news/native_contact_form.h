#pragma once

#include <QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace korvath {

class Chip;
class FilledButton;
class FormTextField;
class PortalClient;
class PortalNotice;
class SwitchButton;
class TextBlock;
class UnsavedEdits;

// The contact form whose fields the server defines (news::endpoints::contactForm): text,
// long text, e-mail, mobile number and number fields, one choice among chips, and switches.
// It validates every field, then sends the answers with a proof of work
// (PortalClient::sendContactForm). A send whose result cannot be confirmed locks the form for
// good, so the same message is not sent twice; after a success the form gives way to the
// success notice. A definition this version cannot show whole (no fields, more than 64, an
// unknown kind, a field without an integer id) shows the unsupported-form notice instead.
class NativeContactForm : public QWidget
{
    Q_OBJECT

public:
    NativeContactForm(PortalClient *client, QJsonObject definition, QWidget *parent = nullptr);
    ~NativeContactForm() override;

    static constexpr int mostFields = 64;
    static constexpr int mostChoices = 100;
    static constexpr int longestText = 4000;

    enum class Kind { Text = 1, LongText, Email, Mobile, Number, Choice, Switch };

    // The fields to show: the object entries of "fields", at most the first 64, sorted by
    // "order" (truncated; absent counts as 0), equal orders keeping their places.
    static QList<QJsonObject> shownFields(const QJsonObject &definition);
    // Whether the whole definition can be shown.
    static bool supported(const QJsonObject &definition);
    // The character limit of a text kind: "maxLength" truncated when positive, else the kind's
    // default (4000 for long text, 200 otherwise), kept within 1 to 4000.
    static int characterLimit(const QJsonObject &field);
    // What a mobile (4) or number (5) field keeps of typed text: Persian and Arabic-Indic
    // digits become ASCII, then only the kind's characters stay. Other kinds: unchanged.
    static QString filterInput(int kind, const QString &text);
    // The field's message for a value, or none.
    static std::optional<QString> validate(const QJsonObject &field, const QString &value);

    static QString doNotResendText();

    bool isSending() const { return m_sending; }
    bool isSent() const { return m_sent; }
    bool isBlocked() const { return m_blocked; }
    QString errorText() const { return m_error; }
    // "requireLogin" is true and nobody is signed in.
    bool waitsForSignIn() const;

    QList<QJsonObject> fields() const { return m_fields; }
    // The input of a text field, the chips of a choice, the switch of a switch field; null or
    // empty for other kinds or unknown ids.
    FormTextField *textField(qint64 fieldId) const;
    QList<Chip *> chips(qint64 fieldId) const;
    SwitchButton *switchButton(qint64 fieldId) const;
    // The validation message shown under a field.
    QString fieldMessage(qint64 fieldId) const;
    // One {"dynamicFormFieldId", "value"} per shown field, in order.
    QJsonArray values() const;

    FilledButton *sendButton() const { return m_send; }
    TextBlock *signInLine() const { return m_signInLine; }
    // The success or unsupported-form notice when one is shown, else null.
    PortalNotice *notice() const { return m_notice; }
    // Whether the form's inputs take input now.
    bool inputsEnabled() const;

    // Validates every field and sends (what the button does).
    QCoro::Task<> send();

private:
    // What the form holds as an edit, for the unsaved-edits tracker.
    QByteArray editSnapshot() const;
    struct FieldView
    {
        QJsonObject field;
        int kind = 0;
        QWidget *widget = nullptr;
        FormTextField *text = nullptr;
        QList<Chip *> chips;
        SwitchButton *toggle = nullptr;
        TextBlock *message = nullptr;
    };

    void buildCard();
    QWidget *buildField(FieldView &view);
    QWidget *buildChoice(FieldView &view);
    QWidget *buildSwitch(FieldView &view);
    QString valueOf(const FieldView &view) const;
    bool check(FieldView &view);
    void showMessage(FieldView &view, const std::optional<QString> &message);
    void choose(qint64 fieldId, const QString &value);
    void showNotice(PortalNotice *notice);
    void refresh();

    QPointer<PortalClient> m_client;
    QJsonObject m_definition;
    QList<QJsonObject> m_fields;
    QList<FieldView> m_views;
    QHash<qint64, QString> m_choices;
    bool m_sending = false;
    bool m_sent = false;
    bool m_blocked = false;
    UnsavedEdits *m_edits = nullptr;
    QString m_error;

    QVBoxLayout *m_root;
    QWidget *m_card = nullptr;
    QWidget *m_signInRow = nullptr;
    TextBlock *m_signInLine = nullptr;
    QWidget *m_errorBox = nullptr;
    TextBlock *m_errorText = nullptr;
    FilledButton *m_send = nullptr;
    PortalNotice *m_notice = nullptr;
};

} // namespace korvath

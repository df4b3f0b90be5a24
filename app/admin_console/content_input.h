#pragma once

#include "admin_console/content_slot.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class AccountBinding;
class Chip;
class ContentCollection;
class ContentFields;
class ErrorFeedback;
class FormTextField;
class KitButton;
class NetworkArtwork;
class PortalClient;
class SelectionOption;
class SolarDateField;
class TextBlock;

// One input of a dynamic form, chosen by its field's kind, over the page's value map. It
// writes into the map in place: typing and rich-text edits silently, every other change
// through change(), which also reports it (onChanged). The input is active only while the
// form is enabled, the session may administer and it is still the session the input was
// first shown to; every control follows that. Validation runs only when the form asks.
class ContentInput : public QWidget
{
    Q_OBJECT

public:
    ContentInput(PortalClient *client, ContentField field, ValueMap values, bool enabled,
                 std::function<void()> onChanged, QWidget *parent = nullptr);
    ~ContentInput() override;

    const ContentField &field() const { return m_slot.field(); }
    ValueMap values() const { return m_slot.values(); }

    // The form's enabled flag for this input.
    void setFormEnabled(bool enabled);
    bool isFormEnabled() const { return m_enabled; }
    bool isActive();
    // The map's value, or the field's default when the map holds none.
    ContentValue value() const { return m_slot.value(); }

    // Puts a value into the map and reports it; nothing while not active.
    void change(const ContentValue &value);
    // The lookup picker: reads the rows, offers them in a sheet, takes the chosen one.
    QCoro::Task<> choose();
    // The image picker and the corporate record picker.
    QCoro::Task<> pickImage();
    QCoro::Task<> pickCorporateRecord();
    void clearCorporateRecord();

    // Runs the kind's validation and shows its message; true when it passes.
    bool validate();
    QString errorText() const { return m_error; }
    // Shows a message where the kind shows its own (a check of the page's that concerns this
    // input); an empty one takes it away.
    void showError(const QString &message);

    // The controls, for tests and the gallery; null when the kind has none of them.
    FormTextField *textField() const { return m_text; }
    SelectionOption *option() const { return m_option; }
    QList<Chip *> chips() const { return m_chips; }
    SolarDateField *dateField() const { return m_date; }
    KitButton *pickButton() const { return m_pick; }
    KitButton *clearButton() const { return m_clear; }
    NetworkArtwork *preview() const { return m_preview; }
    ContentFields *nestedFields() const;
    ContentCollection *collection() const;
    QWidget *richEditor() const { return m_rich; }
    // The note shown where a piece is missing (an editor or picker not installed, a value of
    // the wrong type), else null.
    TextBlock *note() const { return m_note; }
    // The word under a text field whose stored text is longer than the field allows (its
    // length limit's line); shown only while it is, or while an edit was cut.
    TextBlock *overLimitNote() const;

    static QDateTime lastSelectableDate(); // 1 January 2100

private:
    void build();
    void buildText();
    void buildChoice();
    void buildLookup();
    void buildImage();
    void buildCorporate();
    void buildRich();
    void buildObject();
    void buildCollection();
    void refresh();
    void textEdited(const QString &text);
    // The value changed: a message about the old one goes.
    void dropError();

    PortalClient *m_client;
    ContentSlot m_slot;
    bool m_enabled;
    std::function<void()> m_onChanged;
    AccountBinding *m_account;
    QString m_error;
    bool m_writing = false;

    QVBoxLayout *m_column;
    FormTextField *m_text = nullptr;
    SelectionOption *m_option = nullptr;
    QList<Chip *> m_chips;
    SolarDateField *m_date = nullptr;
    KitButton *m_pick = nullptr;
    KitButton *m_clear = nullptr;
    NetworkArtwork *m_preview = nullptr;
    QPointer<ContentFields> m_nested;
    QPointer<ContentCollection> m_collection;
    QPointer<QWidget> m_rich;
    TextBlock *m_note = nullptr;
    TextBlock *m_errorBlock = nullptr;
    QPointer<ErrorFeedback> m_lookupError;
};

} // namespace korvath

#pragma once

#include "admin_console/guarded_write.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class AccountBinding;
class AnswerPlaces;
class EditorFooter;
class Endpoint;
class KitButton;
class PageLoadingGate;
class PortalClient;
class UnsavedEdits;

// What tells the category form and the hashtag form apart, besides their fields.
struct TaxonomyFormShape
{
    QString objectName;
    QString newTitle;  // the app bar's, for a new record
    QString editTitle; // and for an existing one
    qint64 addPermission = 0;
    qint64 editPermission = 0;
    const Endpoint *create = nullptr;
    const Endpoint *update = nullptr;
    QString saveLabel;
    QString saveIcon;
    // The way back, shown only while a save's outcome is unknown; empty: none.
    QString backLabel;
    QString loadFailedText;
    // A new record is read too (what the form offers), under the page's skeleton until the
    // first read ends; otherwise only an existing record is read, under the form's own line.
    bool readsNewRecord = false;
    // What a failed save says, and whether an unknown outcome makes the form final.
    GuardedWrite::Rules saveRules;
};

// The form a staff list opens to create or change one of its records (a category, a hashtag):
// bound to the account the list handed over, the brand app bar and surface, the form's column
// ending with its footer, and the no-access text in its place. It reads the record, then saves
// it through one guarded write answered at the footer, below the pressed button; while a save's
// outcome is unknown the form is final until it is left, and leaving it loses nothing it can
// tell (the list is read again to show what the server holds). The form shows only as read: every
// read takes it away until it ends, and a failed one leaves its failure in its place. It tells
// the list, as it closes, whether it saved.
class TaxonomyEditorPage : public QWidget
{
    Q_OBJECT

public:
    ~TaxonomyEditorPage() override;

    bool allowed() const;
    bool loading() const { return m_loading; }
    bool saving() const { return m_write.isBusy(); }
    bool ready() const { return m_ready; }
    bool uncertain() const { return m_write.isUncertain(); }
    const std::optional<QString> &error() const { return m_write.error(); }
    EditorFooter *footer() const { return m_footer; }
    KitButton *saveButton() const;
    // The way back to the list, shown only while a save's outcome is unknown; null for a form
    // that offers none.
    QAbstractButton *backButton() const;

    // What a save whose outcome is unknown says, and the way back that it offers.
    static const QString &uncertainSaveText();
    static const QString &checkListLabel();

    QCoro::Task<> load();
    // The user's way to read the record again: over unsaved edits only once confirmed.
    QCoro::Task<> reloadByUser();
    QCoro::Task<> save();

Q_SIGNALS:
    // Emitted once, just before the page closes itself.
    void closedWith(bool positive);
    // A load has ended.
    void settled();

protected:
    // `owner`: the account of the list that opens the form.
    TaxonomyEditorPage(PortalClient *client, std::optional<qint64> id, std::optional<QString> owner,
                       TaxonomyFormShape shape, QWidget *parent);

    PortalClient *client() const;
    const AccountBinding &accountBinding() const { return *m_account; }
    std::optional<qint64> recordId() const { return m_id; }
    // The form's column, for the fields above the footer.
    QVBoxLayout *column() const { return m_column; }
    AnswerPlaces *places() const { return m_places; }
    void setError(std::optional<QString> error) { m_write.setError(std::move(error)); }
    // Ends the subclass's constructor, its fields placed: the footer ends the column, the
    // form shows and the first read starts.
    void start();
    // Brings the page up to date with the state.
    void render();
    // A field was changed from code (a pick): the page shows it, and knows it as an edit.
    void edited();

    // Reads the record (or what a new one needs) into the form; false when the page may no
    // longer take it. Throws when the read failed or its reply has the wrong shape.
    virtual QCoro::Task<bool> read() = 0;
    // Marks the fields that do not pass (a refusal of the form as a whole is an error); the
    // first of them, else none.
    virtual QWidget *firstInvalid() = 0;
    virtual QByteArray saveBody() const = 0;
    // What leaving would lose, once the form is ready.
    virtual QByteArray formSnapshot() const = 0;
    // The fields as the state stands.
    virtual void refreshFields() = 0;
    // The read's line or view in the form's own look, with the answer when it does not stand
    // at the footer (`atFooter`).
    virtual void refreshReadState(bool atFooter) = 0;
    // Whether the answer offers to read the record again.
    virtual bool offersReload() const { return false; }

private:
    QPointer<PortalClient> m_client;
    AccountBinding *m_account;
    std::optional<qint64> m_id;
    TaxonomyFormShape m_shape;
    bool m_loading;
    bool m_ready;
    GuardedWrite m_write;

    PageLoadingGate *m_gate = nullptr;
    QWidget *m_form;
    QWidget *m_denied;
    QVBoxLayout *m_column = nullptr;
    EditorFooter *m_footer;
    AnswerPlaces *m_places;
    UnsavedEdits *m_edits = nullptr;
};

} // namespace korvath

#pragma once

#include "admin_console/guarded_write.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QTime>
#include <QWidget>

#include <memory>
#include <optional>

class QAbstractButton;
class QComboBox;
class QVBoxLayout;

namespace korvath {

class AccountBinding;
class EditorFooter;
class FormTextField;
class KitButton;
class PortalClient;
class SolarDateField;
class SwitchButton;
class UnsavedEdits;

// The page in which staff write one entry announcement: title, body (the rich-text editor),
// the display window as dates and times, target, dialog size, priority and repetition. It
// creates or updates the record, or previews it in the reader's own announcement dialog.
// Every request carries a request id that is kept only while the same request is repeated
// unchanged, so the server applies a repeated write once and never sees one id with two
// bodies. Both are answered at the footer, above their buttons.
class EntryAnnouncementEditor : public QWidget
{
    Q_OBJECT

public:
    EntryAnnouncementEditor(PortalClient *client, std::optional<QJsonObject> record, QWidget *parent = nullptr);
    ~EntryAnnouncementEditor() override;

    // True once a create or update succeeded (the list then reloads); shared with the list.
    std::shared_ptr<bool> saved() const { return m_saved; }

    QCoro::Task<> save(bool preview);

    // The request body for the values as they stand, without "requestId".
    QJsonObject body() const;
    QString requestId() const { return m_requestId; }
    bool isBusy() const { return m_write.isBusy(); }
    std::optional<QString> error() const { return m_write.error(); }

    // The instant of a date text (its year, month and day) at a local time, as UTC ISO 8601
    // text with milliseconds and "Z".
    static QString utcText(const QString &dateText, QTime time);

    FormTextField *titleField() const { return m_title; }
    SolarDateField *startField() const { return m_start; }
    SolarDateField *endField() const { return m_end; }
    QTime startTime() const { return m_startTime; }
    QTime endTime() const { return m_endTime; }
    void setStartTime(QTime time);
    void setEndTime(QTime time);
    // A time as the time buttons read it: hours and minutes in Persian digits ("۰۸:۰۰").
    static QString timeText(QTime time);
    QComboBox *targetBox() const { return m_target; }
    QComboBox *sizeBox() const { return m_size; }
    SwitchButton *onceSwitch() const { return m_once; }
    FormTextField *priorityField() const { return m_priority; }
    QWidget *richEditor() const { return m_rich; }
    EditorFooter *footer() const { return m_footer; }
    QAbstractButton *saveButton() const;

private:
    // The parts of the form after its title, in their order: the display window's dates and
    // times; the target, dialog size, repetition and priority; the body; the footer.
    void addWindow(const QDateTime &start, const QDateTime &end);
    void addDisplayChoices(const QJsonObject &values);
    void addContent();
    void addFooter();
    // Marks the fields that do not pass; the first of them, else none.
    QWidget *firstInvalid();
    void refresh();
    // The priority as typed, in ASCII digits.
    QString priorityText() const;
    QCoro::Task<> pickTime(bool start);
    bool permitted() const;

    PortalClient *m_client;
    std::optional<QJsonObject> m_record;
    AccountBinding *m_account;
    std::shared_ptr<bool> m_saved;
    QString m_html;
    QTime m_startTime;
    QTime m_endTime;
    // The save or the preview, and the answer to it.
    GuardedWrite m_write;
    QString m_requestId;
    // What the request id was last sent with, to know when it must change.
    std::optional<QJsonObject> m_sentBody;
    bool m_sentPreview = false;

    QVBoxLayout *m_column = nullptr;
    FormTextField *m_title = nullptr;
    SolarDateField *m_start = nullptr;
    SolarDateField *m_end = nullptr;
    KitButton *m_startButton = nullptr;
    KitButton *m_endButton = nullptr;
    QComboBox *m_target = nullptr;
    QComboBox *m_size = nullptr;
    SwitchButton *m_once = nullptr;
    FormTextField *m_priority = nullptr;
    QWidget *m_rich = nullptr;
    EditorFooter *m_footer = nullptr;
    KitButton *m_save = nullptr;
    UnsavedEdits *m_edits = nullptr;
};

} // namespace korvath

#pragma once

#include <QDialog>
#include <QString>

namespace korvath {

class KitButton;
class ReleaseNotesList;

// "تازه‌های کوروات": the notes of the release just installed, over the whole window, shown once
// after an update. Closed by its close button, by "ادامه در کوروات" or by Escape.
class ReleaseNotesDialog : public QDialog
{
    Q_OBJECT

public:
    ReleaseNotesDialog(const QString &version, const QString &notes, QWidget *parent = nullptr);

    QString versionLine() const;
    ReleaseNotesList *list() const { return m_list; }
    KitButton *continueButton() const { return m_continue; }
    QWidget *closeButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString m_version;
    ReleaseNotesList *m_list;
    KitButton *m_continue;
    QWidget *m_close;
};

} // namespace korvath

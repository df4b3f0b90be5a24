#pragma once

#include <QString>
#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class KitButton;

// The foot of every editing page: the place where the page's frame answers the last action
// (its error, its retry and its notice, next to where the user acted), then the filled main
// button with its icon, then the tonal way back ("بازگشت" or "انصراف"). Pages get it from
// ConsolePage::makeFooter, which leaves through the navigator's goBack and keeps the
// buttons where they stand when an answer comes or goes.
class EditorFooter : public QWidget
{
    Q_OBJECT

public:
    // An empty back label leaves the way back out (the app bar's back is then the only one).
    EditorFooter(const QString &mainLabel, const QString &mainIcon, const QString &backLabel, QWidget *parent = nullptr);

    KitButton *mainButton() const { return m_main; }
    // Null without a way back.
    QAbstractButton *backButton() const { return m_back; }
    // Where the frame puts its answer; empty, it takes no room.
    QVBoxLayout *answerColumn() const { return m_answer; }

    // The main button's own caption and icon, as made.
    QString ownLabel() const { return m_ownLabel; }
    QString ownIcon() const { return m_ownIcon; }
    // The main button's caption and icon as the page's state asks (a request waiting for its
    // follow-up reads differently).
    void setMain(const QString &label, const QString &icon);
    // While busy both buttons hold back; otherwise the main button follows `mainEnabled`.
    void setState(bool busy, bool mainEnabled);

    static QString backText();   // "بازگشت"
    static QString cancelText(); // "انصراف"

Q_SIGNALS:
    void mainClicked();
    void backClicked();

private:
    QString m_ownLabel;
    QString m_ownIcon;
    QVBoxLayout *m_answer;
    KitButton *m_main;
    QAbstractButton *m_back = nullptr;
};

} // namespace korvath

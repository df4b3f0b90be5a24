#pragma once

#include "admin_console/answer_spot.h"

#include <QList>
#include <QString>

class QAbstractButton;

namespace korvath {

class KitButton;

// The foot of every editing page: the filled main button with its icon, any further buttons
// of the page's own, then the tonal way back ("بازگشت" or "انصراف"); the answer to the last
// action taken here (its busy words, its error and its notice) stands next to the page's
// buttons, as in any AnswerSpot: below them (before the way back) or above them, so that a
// pressed button stays where it stands on screen while answers come and go.
// Console pages get it from ConsolePage::makeFooter, which leaves through the navigator's
// goBack and answers there.
class EditorFooter : public AnswerSpot
{
    Q_OBJECT

public:
    // An empty back label leaves the way back out (the app bar's back is then the only one).
    EditorFooter(const QString &mainLabel, const QString &mainIcon, const QString &backLabel, QWidget *parent = nullptr);

    KitButton *mainButton() const { return m_main; }
    // Null without a way back.
    QAbstractButton *backButton() const { return m_back; }

    // Another button of the page's, after the main one: pressed, it is held in place as the
    // main button is, and answered here.
    void addButton(QAbstractButton *button);

    // The main button's own caption and icon, as made.
    QString ownLabel() const { return m_ownLabel; }
    QString ownIcon() const { return m_ownIcon; }
    // The main button's caption and icon as the page's state asks (a request waiting for its
    // follow-up reads differently).
    void setMain(const QString &label, const QString &icon);
    // While busy every button holds back; otherwise the main button follows `mainEnabled`.
    void setState(bool busy, bool mainEnabled);

    static QString backText();   // "بازگشت"
    static QString cancelText(); // "انصراف"

Q_SIGNALS:
    void mainClicked();
    void backClicked();

private:
    QString m_ownLabel;
    QString m_ownIcon;
    KitButton *m_main;
    QList<QAbstractButton *> m_extra;
    QAbstractButton *m_back = nullptr;
};

} // namespace korvath

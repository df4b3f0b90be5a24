#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class ActionAnswer;
class KitButton;

// Where a footer holds its answer: above its buttons, or right below the main one, so that
// nothing above the pressed button changes and it stays where it is on a page that fits its
// view too.
enum class FooterAnswer { AboveButtons, BelowMain };

// The foot of every editing page: the answer to the last action taken here (its busy words,
// its error and its notice, next to where the user acted), then the filled main button with
// its icon, any further buttons of the page's own, then the tonal way back ("بازگشت" or
// "انصراف"). In its page's scroll area a pressed button stays where it stands on screen while
// answers come and go, until the user scrolls, unless the page fits its view or the answer
// would not show whole (ScrollHold). Console pages get it from
// ConsolePage::makeFooter, which leaves through the navigator's goBack and answers there.
class EditorFooter : public QWidget
{
    Q_OBJECT

public:
    // An empty back label leaves the way back out (the app bar's back is then the only one).
    EditorFooter(const QString &mainLabel, const QString &mainIcon, const QString &backLabel, QWidget *parent = nullptr);
    EditorFooter(const QString &mainLabel, const QString &mainIcon, const QString &backLabel, FooterAnswer answerAt,
                 QWidget *parent = nullptr);

    KitButton *mainButton() const { return m_main; }
    // Null without a way back.
    QAbstractButton *backButton() const { return m_back; }
    // The answer shown above the buttons.
    ActionAnswer *answer() const { return m_answer; }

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
    // Emitted once the pressed button is held, before the page's own handler runs.
    void pressed(QAbstractButton *button);
    void mainClicked();
    void backClicked();

private:
    void press(QAbstractButton *button);

    QString m_ownLabel;
    QString m_ownIcon;
    FooterAnswer m_answerAt;
    QVBoxLayout *m_column;
    ActionAnswer *m_answer;
    KitButton *m_main;
    QList<QAbstractButton *> m_extra;
    QAbstractButton *m_back = nullptr;
};

} // namespace korvath

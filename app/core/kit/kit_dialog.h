#pragma once

#include "core/kit/shaped_dialog.h"

#include <QString>

class QBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace korvath {

class KitButton;
class TextBlock;

// A modal dialog of the kit: the title, a body (a message or any widget, scrolling when it is
// long) and a row of actions at the end. Open it through DialogService, never with exec().
// It always fits inside the window it opens over, 16 clear of each edge (windowMargin): as wide
// as its content asks, at most 560; a body taller than the room scrolls; actions that do not fit
// side by side stack, 12 apart, each as wide as the dialog.
class KitDialog : public ShapedDialog
{
    Q_OBJECT

public:
    explicit KitDialog(const QString &title, QWidget *parent = nullptr);

    static QString cancelLabel(); // "انصراف"

    TextBlock *titleBlock() const { return m_title; }
    // A message in the body style.
    TextBlock *setMessage(const QString &message);
    // Any widget as the body (the dialog owns it).
    void setBody(QWidget *body);
    QWidget *body() const { return m_body; }
    // Adds an action at the end; clicking it closes the dialog with `result`.
    KitButton *addAction(KitButton *button, int result);
    // A text button that rejects the dialog, labelled "انصراف" unless another label is given.
    KitButton *addCancel(const QString &label = {});
    // The given button rejects the dialog, as the first action.
    KitButton *addCancel(KitButton *button);
    QList<KitButton *> actions() const { return m_actions; }
    // Whether the actions stand one under the other.
    bool stacksActions() const;
    // The actions one under the other however wide the dialog may be.
    void setActionsStacked(bool always);

protected:
    void paintEvent(QPaintEvent *event) override;
    // Sizes the dialog for the window it opens over (see the class comment).
    void fitToWindow() override;

private:
    TextBlock *m_title;
    QScrollArea *m_scroll;
    QWidget *m_body = nullptr;
    QBoxLayout *m_actionRow;
    QList<KitButton *> m_actions;
    bool m_alwaysStacked = false;
    bool m_fitting = false;
};

} // namespace korvath

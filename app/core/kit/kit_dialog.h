#pragma once

#include <QDialog>
#include <QString>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace korvath {

class KitButton;
class TextBlock;

// A modal dialog of the kit: the title, a body (a message or any widget, scrolling when it is
// long) and a row of actions at the end. Open it through DialogService, never with exec().
class KitDialog : public QDialog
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
    QList<KitButton *> actions() const { return m_actions; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TextBlock *m_title;
    QScrollArea *m_scroll;
    QWidget *m_body = nullptr;
    QHBoxLayout *m_actionRow;
    QList<KitButton *> m_actions;
};

} // namespace korvath

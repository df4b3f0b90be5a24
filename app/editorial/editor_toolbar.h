#pragma once

#include <QAbstractButton>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QMenu;

namespace korvath {

class RichTextController;

// A square tool of the editor's toolbar: an icon whose tooltip is also its screen-reader name,
// shown selected while checked. It never takes the focus from the editing area.
class EditorToolButton : public QAbstractButton
{
    Q_OBJECT

public:
    EditorToolButton(const QString &iconName, const QString &tooltip, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QString m_iconName;
};

// The formatting toolbar: fifteen controls in a wrapping row, following the controller: the
// toggles show the style at the selection and undo and redo follow the history.
class EditorToolbar : public QWidget
{
    Q_OBJECT

public:
    explicit EditorToolbar(RichTextController *controller, QWidget *parent = nullptr);

    // A named text colour of the colour menu.
    struct NamedColour
    {
        QString name;
        QRgb argb;
    };
    static const QList<NamedColour> &colours();

    // The control with this tooltip, or null.
    QAbstractButton *tool(const QString &tooltip) const;
    QList<QAbstractButton *> tools() const { return m_tools; }
    QMenu *headingMenu() const { return m_headingMenu; }
    QMenu *colourMenu() const { return m_colourMenu; }

    // Brings the toggles and the history buttons up to date.
    void refresh();

Q_SIGNALS:
    // Control 13 was pressed.
    void linkRequested();

private:
    struct Toggle
    {
        QAbstractButton *button;
        QString key;
        QJsonValue value;
    };
    QAbstractButton *addToggle(const QString &icon, const QString &tooltip, const QString &key, const QJsonValue &value);
    EditorToolButton *addTool(const QString &icon, const QString &tooltip);

    QPointer<RichTextController> m_controller;
    QList<QAbstractButton *> m_tools;
    QList<Toggle> m_toggles;
    QMenu *m_headingMenu;
    QMenu *m_colourMenu;
    QAbstractButton *m_undo = nullptr;
    QAbstractButton *m_redo = nullptr;
};

} // namespace korvath

#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace korvath {

// Wraps one home section under the section's key. Widgets of the home list stay alive while
// they are scrolled out of view, so the wrapper only carries the key: the home page reuses a
// wrapper whose key it still lists and drops the others.
class HomeSectionRetention : public QWidget
{
    Q_OBJECT

public:
    HomeSectionRetention(QWidget *child, QString key, QWidget *parent = nullptr);
    // An empty wrapper, for a section made in place inside it (setChild).
    explicit HomeSectionRetention(QString key, QWidget *parent = nullptr);

    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }
    QString key() const { return m_key; }

private:
    QPointer<QWidget> m_child;
    QString m_key;
};

} // namespace korvath

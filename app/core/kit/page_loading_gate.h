#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace korvath {

// Shows a page-sized placeholder (three placeholder cards on the branded page surface) until
// its page has loaded once: as soon as `loading` is seen false the page is shown for good,
// even if it turns true again.
class PageLoadingGate : public QWidget
{
    Q_OBJECT

public:
    PageLoadingGate(bool loading, QWidget *child, const QString &label, QWidget *parent = nullptr);

    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    bool isReleased() const { return m_released; }
    QWidget *child() const { return m_child; }
    // The placeholder page while it is shown, else null.
    QWidget *skeletonPage() const { return m_skeleton; }

private:
    void rebuild();

    bool m_loading;
    QString m_label;
    QPointer<QWidget> m_child;
    QPointer<QWidget> m_skeleton;
    bool m_released = false;
};

} // namespace korvath

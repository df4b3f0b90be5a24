#pragma once

#include <QString>
#include <QWidget>

namespace korvath {

class LoadingSignal;

// A section is loading. Not blocking: the placeholder cards (ContentSkeleton with the same
// label and `expanded`) are shown in place at once. Blocking: while the page is the current
// route and the start-up cover of the AppLoadingHost above still stands, the label is handed
// to the cover and nothing is drawn in place; after start-up, or without a host, the cards are
// drawn in place.
class LoadingFeedback : public QWidget
{
    Q_OBJECT

public:
    LoadingFeedback(const QString &label, bool expanded = false, bool blocking = false, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    bool isExpanded() const { return m_expanded; }
    bool isBlocking() const { return m_blocking; }
    LoadingSignal *loadingSignal() const { return m_signal; }
    // Whether the placeholder cards are drawn in place now.
    bool showsSkeleton() const;

private:
    QString m_label;
    bool m_expanded;
    bool m_blocking;
    LoadingSignal *m_signal;
};

} // namespace korvath

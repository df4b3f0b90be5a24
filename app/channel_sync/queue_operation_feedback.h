#pragma once

#include <QWidget>

#include <optional>

class QProgressBar;

namespace korvath {

class TextBlock;

// The progress of a running queue action, announced as a live region: a sync icon beside the
// label (without trailing ellipses), then, when confirmed is given, the counters "تأییدشده",
// "ناموفق" and ("در انتظار") pending, and an indeterminate bar unless motion is reduced.
class QueueOperationFeedback : public QWidget
{
    Q_OBJECT

public:
    QueueOperationFeedback(const QString &label, std::optional<qint64> confirmed, qint64 failed,
                           std::optional<qint64> pending, QWidget *parent = nullptr);

    QString label() const;
    // The counters as shown, in order; empty without confirmed.
    QStringList counterTexts() const;
    bool hasProgressBar() const { return m_bar != nullptr; }

private:
    TextBlock *m_label;
    QList<TextBlock *> m_counters;
    QProgressBar *m_bar = nullptr;
};

} // namespace korvath

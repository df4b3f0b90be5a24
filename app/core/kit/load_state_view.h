#pragma once

#include "core/kit/button_styles.h"

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace korvath {

class FocusHints;

// How a LoadStateView shows a read under way and a read that failed.
struct LoadStateLook
{
    enum class Loading { Card, Cards, Line, Lines };
    enum class Failure { Notice, ErrorCard, ErrorLine };

    // Under way: one placeholder card, three of them, or the busy line over one card or three,
    // labelled loadingLabel.
    Loading loading = Loading::Card;
    QString loadingLabel;
    // Failed: a notice with the failureMark icon and the retry at its end; the error card titled
    // failureMark with the retry under it; or the message as a line in the error colour with the
    // retry under it. Without a message the card and the line leave the retry alone.
    Failure failure = Failure::Notice;
    QString failureMark;
    // A mark over the error card, in the primary colour.
    QString failureIcon;
    QString retryLabel = QStringLiteral("تلاش دوباره");
    ButtonVariant retryVariant = ButtonVariant::Outlined;
    QString retryIcon;
    // Where the retry stands at its own width; across the view without one.
    Qt::Alignment retryAlignment;
    // The room around each form; a form with room keeps to the top of the view, or to its middle
    // when centred.
    int loadingMargin = 0;
    int failureMargin = 0;
    bool centred = false;
    // Between the failure's message and the retry; the style's own when negative.
    int spacing = -1;
};

// The place of a page's read: its placeholder while the read runs, the failure with its retry
// once it failed, and the page's content once it came. The page runs the read and tells the view
// where it stands; the view says when the retry is pressed. A new form is built for each change
// (the loading form or the same failure told again keeps its form, and a retry its focus); the
// form it replaces is hidden at once and deleted once the current event is done, since the retry
// that started it may still be in its click. A focus the retry took with it waits while the
// read runs and lands on what the view shows next (FocusHints): the new retry when it failed
// again.
class LoadStateView : public QWidget
{
    Q_OBJECT

public:
    enum class Phase { Empty, Loading, Failed, Content };
    Q_ENUM(Phase)

    explicit LoadStateView(LoadStateLook look, QWidget *parent = nullptr);

    static QString retryLabel();

    void showLoading();
    // The failure's message, or none for the retry alone.
    void showFailure(const std::optional<QString> &message);
    // Takes the content and shows it whole, without the forms' room; the content shown now
    // (current()) stays as it is.
    void showContent(QWidget *content);
    // Shows nothing (the page shows what it read elsewhere).
    void clear();

    const LoadStateLook &look() const { return m_look; }
    Phase phase() const { return m_phase; }
    // The form or the content shown now.
    QWidget *current() const { return m_current; }
    // The retry of the failure form; null in the other phases.
    QAbstractButton *retryButton() const { return m_retry; }

Q_SIGNALS:
    void retryRequested();

private:
    QWidget *loadingForm() const;
    QWidget *failureForm(const std::optional<QString> &message);
    // The failure's message under the look's mark.
    QWidget *markedAbove(QWidget *told) const;
    void display(Phase phase, QWidget *shown);

    LoadStateLook m_look;
    QVBoxLayout *m_layout;
    Phase m_phase = Phase::Empty;
    QPointer<QWidget> m_current;
    QPointer<QAbstractButton> m_retry;
    std::optional<QString> m_message;
    FocusHints *m_hints;
};

} // namespace korvath

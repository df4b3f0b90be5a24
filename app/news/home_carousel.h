#pragma once

#include "core/state/load_generation.h"
#include "core/state/pending_result.h"
#include "news/home_slides.h"
#include "news/slide_pager.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace korvath {

class ClockTimer;
class FocusHints;
class LoadStateView;
class AttentionHold;
class PortalClient;

// The home page's slider: one large card at a time from the urgent posts and the slider
// entries, advancing by itself every 6 s while the reader can see it and is not at it (the
// pointer over it or the focus in it holds it still, the autoplay staying on). A slide's
// button opens its post in the article page or any other secure link outside. A slide that
// goes takes no focus with it: the focus moves to the same button on the slide shown, or to
// the slider's own controls.
class HomeCarousel : public QWidget
{
    Q_OBJECT

public:
    // `prepared` (when valid) is used for the first load instead of fetching the sources.
    HomeCarousel(PortalClient *client, Pending<SlideSources> prepared, QString key, QWidget *parent = nullptr);
    ~HomeCarousel() override;

    static constexpr std::chrono::milliseconds advanceInterval{6000};
    static constexpr std::chrono::milliseconds loadLimit = slideLoadLimit;
    static constexpr int slideMs = 320;

    bool isLoading() const { return m_loading; }
    bool hasFailed() const { return m_failed; }
    const QList<QJsonObject> &slides() const { return m_slides; }
    int currentIndex() const { return m_index; }
    bool autoplay() const { return m_autoplay; }
    bool isTimerActive() const;
    // Whether the reader holds it still (pointer or focus inside).
    bool isHeld() const;
    // The position text ("۲ از ۵") and its screen-reader label ("اسلاید 2 از 5").
    QString positionText() const;
    QString positionLabel() const;

    // Null unless shown.
    QAbstractButton *previousButton() const { return m_previous; }
    QAbstractButton *nextButton() const { return m_next; }
    QAbstractButton *autoplayButton() const { return m_autoplayButton; }
    QAbstractButton *retryButton() const;
    // The card of a slide, when it has been built.
    QWidget *card(int index) const;

    // Shows a slide (modulo the count); a manual step stops the autoplay first.
    void select(int position, bool manual = true);
    // Fetches both sources again.
    void load();
    // Runs the slide's link.
    void open(const QString &link);
    // Whether the slider can be seen now.
    bool isOnScreen() const;

private:
    friend class SlidePager;

    static QCoro::Task<> runLoad(QPointer<HomeCarousel> self, int generation, Pending<SlideSources> sources);
    void finishLoad(int generation, std::optional<SlideSources> sources);
    void rebuild();
    QWidget *buildControls();
    void schedule();
    void pause();
    void tick();
    void toggleAutoplay();
    void refreshControls();

    PortalClient *m_client;
    Pending<SlideSources> m_prepared;
    bool m_usedPrepared = false;
    QList<QJsonObject> m_slides;
    int m_index = 0;
    bool m_autoplay = true;
    bool m_failed = false;
    bool m_loading = true;
    LoadGeneration m_loads;
    ClockTimer *m_timer;
    LoadStateView *m_view;
    AttentionHold *m_hold;
    FocusHints *m_hints;
    QPointer<SlidePager> m_pager;
    QPointer<QAbstractButton> m_previous;
    QPointer<QAbstractButton> m_next;
    QPointer<QAbstractButton> m_autoplayButton;
    QPointer<QWidget> m_indicator;
};

} // namespace korvath

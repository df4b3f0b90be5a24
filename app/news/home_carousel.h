#pragma once

#include "core/kit/theme.h"
#include "core/state/pending_result.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace korvath {

class ClockTimer;
class PortalClient;
class SlidePager;

// The slider's two sources: the urgent posts and the site's slider entries, each none when
// its fetch failed.
struct SlideSources
{
    std::optional<QList<QJsonObject>> urgent;
    std::optional<QList<QJsonObject>> entries;
};

// The slides built from the sources, and whether the load got nothing at all.
struct SlideSet
{
    QList<QJsonObject> slides;
    bool failed = false;

    static constexpr int maxSlides = 16;
    // Urgent posts with an integer id become slides of their own; the slider entries follow as
    // they are; only the first 16 are kept.
    static SlideSet build(const SlideSources &sources);
};

// Both sources fetched at once; never fails.
QCoro::Task<SlideSources> fetchSlideSources(PortalClient *client);

// Where a slide's link leads.
struct SlideTarget
{
    enum Kind { Ignored, Article, Outside };
    Kind kind = Ignored;
    qint64 articleId = 0;
    QString address;

    // Resolves the link against the public site: an https link (port 443, no user
    // information) to a post of the site opens its article, any other https link goes
    // outside, anything else is ignored.
    static SlideTarget resolve(const QString &link);
};

// The slider's measures for one available width.
struct SlideLayout
{
    bool wide = false;
    TextStyle titleStyle;
    TextStyle labelStyle;
    TextStyle descriptionStyle;
    qreal titleHeight = 0;
    qreal labelHeight = 0;
    qreal descriptionHeight = 0;
    qreal buttonHeight = 0;
    qreal captionHeight = 0;
    qreal imageWidth = 0;
    qreal height = 0;
    qreal imageHeight = 0;

    static SlideLayout make(const Theme &theme, bool anyDescription, qreal width, qreal textScale = 1.0);
};

// The home page's slider: one large card at a time from the urgent posts and the slider
// entries, advancing by itself every 6 s while the reader can see it. A slide's button opens
// its post in the article page or any other secure link outside.
class HomeCarousel : public QWidget
{
    Q_OBJECT

public:
    // `prepared` (when valid) is used for the first load instead of fetching the sources.
    HomeCarousel(PortalClient *client, Pending<SlideSources> prepared, QString key, QWidget *parent = nullptr);
    ~HomeCarousel() override;

    static constexpr std::chrono::milliseconds advanceInterval{6000};
    static constexpr std::chrono::milliseconds loadLimit{30000};
    static constexpr int slideMs = 320;

    bool isLoading() const { return m_loading; }
    bool hasFailed() const { return m_failed; }
    const QList<QJsonObject> &slides() const { return m_slides; }
    int currentIndex() const { return m_index; }
    bool autoplay() const { return m_autoplay; }
    bool isTimerActive() const;
    // The position text ("۲ از ۵") and its screen-reader label ("اسلاید 2 از 5").
    QString positionText() const;
    QString positionLabel() const;

    // Null unless shown.
    QAbstractButton *previousButton() const { return m_previous; }
    QAbstractButton *nextButton() const { return m_next; }
    QAbstractButton *autoplayButton() const { return m_autoplayButton; }
    QAbstractButton *retryButton() const { return m_retry; }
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

Q_SIGNALS:
    void indexChanged(int index);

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
    int m_generation = 0;
    ClockTimer *m_timer;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_body;
    QPointer<SlidePager> m_pager;
    QPointer<QAbstractButton> m_previous;
    QPointer<QAbstractButton> m_next;
    QPointer<QAbstractButton> m_autoplayButton;
    QPointer<QAbstractButton> m_retry;
    QPointer<QWidget> m_indicator;
};

} // namespace korvath

#pragma once

#include "core/state/load_generation.h"
#include "vantra/vantra_vesk.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace korvath {

class FocusHints;
class LoadStateView;
class PortalClient;
class VantraNewsCard;

// The home strip's row of equally tall cards, scrolled sideways by dragging (mouse, touch,
// stylus) or by a trackpad's or wheel's sideways motion; no scroll bar. The height is the
// tallest card estimate, measured once per width and item list; cards are made only as they
// come into view.
class VantraStrip : public QWidget
{
    Q_OBJECT

public:
    static constexpr int gap = 12;

    VantraStrip(PortalClient *client, QList<VantraNews> items, QWidget *parent = nullptr);

    int cardWidth() const
    {
        measure(width());
        return m_cardWidth;
    }
    int stripHeight() const
    {
        measure(width());
        return m_height;
    }
    int offset() const { return m_offset; }
    int maximumOffset() const;
    void setOffset(int offset);
    // Cards made so far (for tests and the benchmark).
    int madeCards() const { return int(m_cards.size()); }
    // How many times the heights were measured.
    int measurements() const { return m_measurements; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void measure(int width) const;
    void placeCards();

    QPointer<PortalClient> m_client;
    QList<VantraNews> m_items;
    mutable int m_measuredWidth = -1;
    mutable int m_cardWidth = 0;
    mutable int m_height = 0;
    mutable int m_measurements = 0;
    int m_offset = 0;
    std::optional<int> m_dragFrom;
    int m_dragOffset = 0;
    QHash<int, VantraNewsCard *> m_cards;
};

// The home page's short-news block: the heading "ونترا وسک" with "همهٔ ونتراها" (the archive),
// then the recent items (endpoints::recentItems, never with a bearer token) as a strip, or the
// loading, empty or failure state with its retry. The retry's focus goes on to what the load
// shows.
class VantraHomeSection : public QWidget
{
    Q_OBJECT

public:
    explicit VantraHomeSection(PortalClient *client, QWidget *parent = nullptr);

    enum class State { Loading, Failed, Empty, Loaded };
    State state() const { return m_state; }
    VantraStrip *strip() const { return m_strip; }

    QCoro::Task<> load();
    void openArchive();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void present(State state, QList<VantraNews> items = {});

    QPointer<PortalClient> m_client;
    LoadStateView *m_view;
    FocusHints *m_hints;
    VantraStrip *m_strip = nullptr;
    State m_state = State::Loading;
    LoadGeneration m_loads;
    bool m_started = false;
};

} // namespace korvath

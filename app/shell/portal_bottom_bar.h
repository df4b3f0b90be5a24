#pragma once

#include "shell/portal_tab.h"

#include <QFont>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

namespace korvath {

class ClockAnimation;
class PortalClient;

// The shell's floating bottom bar: one entry per main tab on a brand-blue pill, the current
// one under a sliding selection marker.
class PortalBottomBar : public QWidget
{
    Q_OBJECT

public:
    PortalBottomBar(QList<PortalTab> tabs, PortalTab current, std::function<void(PortalTab)> onSelected,
                    std::optional<QString> accountLabel, PortalClient *client, QWidget *parent = nullptr);
    ~PortalBottomBar() override;

    // The bar's height for a text scale (1 on the desktop): max(60, 42 + h × lines) with
    // h = 1.2 × 11 × scale, two label lines when h > 17.2.
    static int heightFor(qreal textScale);
    static int labelLines(qreal textScale);

    // The label of a tab's entry ("ورود", or the first word of the account label).
    static QString labelFor(PortalTab tab, const std::optional<QString> &accountLabel);

    void configure(QList<PortalTab> tabs, PortalTab current, std::optional<QString> accountLabel);

    const QList<PortalTab> &tabs() const { return m_tabs; }
    PortalTab current() const { return m_current; }
    std::optional<QString> accountLabel() const { return m_accountLabel; }
    QStringList labels() const;
    // The marker's position on the −1 … 1 scale measured from the start (right) edge.
    qreal markerPosition() const;
    qreal markerTarget() const;
    // How far a tab's entry shows its selected look (filled icon): 0 … 1; 0 for a tab not shown.
    qreal entrySelection(PortalTab tab) const;
    bool showsAvatar() const;
    // Where a tab's entry writes its label, in the entry's own coordinates, and in which font;
    // empty for a tab not shown.
    QRectF labelBox(PortalTab tab) const;
    static QFont labelFont(bool selected);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void layoutEntries();
    qreal targetPosition() const;

    QList<PortalTab> m_tabs;
    PortalTab m_current;
    std::function<void(PortalTab)> m_onSelected;
    std::optional<QString> m_accountLabel;
    QPointer<PortalClient> m_client;
    QList<QWidget *> m_entries;
    ClockAnimation *m_marker;
};

} // namespace korvath

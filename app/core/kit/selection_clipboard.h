#pragma once

#include <QMimeData>
#include <QString>

namespace korvath {

// What the middle button pastes: the text last selected anywhere on the desktop (the primary
// selection of X11 and Wayland), where the platform keeps one; none elsewhere (Windows, the
// offscreen platform).
class SelectionClipboard
{
public:
    // The selection, or null where there is none.
    static const QMimeData *contents();

    // While one lives, the selection of a platform that keeps one, holding `text`: a test's, on a
    // platform that keeps none.
    class StandIn
    {
    public:
        explicit StandIn(const QString &text);
        ~StandIn();
        Q_DISABLE_COPY_MOVE(StandIn)

    private:
        QMimeData m_data;
    };
};

} // namespace korvath

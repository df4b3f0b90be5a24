#pragma once

#include <QHash>

namespace korvath {

// The heights a widget whose height follows its width measured, by width. Layouts ask the same
// few widths many times a pass, and each answer lays the widget's text out again; the widget
// forgets them when what it measured changes (its text, its font, the text scale). Only the
// recent widths are kept: a window resized by hand asks for many.
class HeightsByWidth
{
public:
    template<typename Measure>
    int at(int width, Measure measure)
    {
        if (const auto known = m_heights.constFind(width); known != m_heights.constEnd())
            return *known;
        if (m_heights.size() >= 16)
            m_heights.clear();
        const int height = measure(width);
        m_heights.insert(width, height);
        return height;
    }

    void forget() { m_heights.clear(); }

private:
    QHash<int, int> m_heights;
};

} // namespace korvath

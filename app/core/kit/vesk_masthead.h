#pragma once

#include "core/kit/vesk_surface.h"

#include <QString>

#include <optional>

namespace korvath {

class TextBlock;

// A branded header block on the brand gradient: the optional eyebrow line, the title (a
// heading for screen readers) and the text, over a 5 high strip from pale to brand blue.
class VeskMasthead : public VeskSurface
{
    Q_OBJECT

public:
    VeskMasthead(const QString &title, std::optional<QString> eyebrow, const QString &text, QWidget *parent = nullptr);

    TextBlock *titleBlock() const { return m_title; }
    // Null without an eyebrow.
    TextBlock *eyebrowBlock() const { return m_eyebrow; }
    TextBlock *textBlock() const { return m_text; }

private:
    TextBlock *m_title;
    TextBlock *m_eyebrow = nullptr;
    TextBlock *m_text;
};

} // namespace korvath

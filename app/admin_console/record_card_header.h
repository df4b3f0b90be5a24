#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace korvath {

class IconView;
class TextBlock;

// The header of one record card: a 44 × 44 rounded tile with the icon, beside it the bold
// title (cut at maxLines when given), the subtitle (small, muted, always left to right) and,
// when `active` is given, the chip "حساب فعال" or "حساب غیرفعال".
class RecordCardHeader : public QWidget
{
    Q_OBJECT

public:
    RecordCardHeader(const QString &title, const QString &icon, std::optional<QString> subtitle = std::nullopt,
                         std::optional<bool> active = std::nullopt, std::optional<int> maxLines = std::nullopt,
                         QWidget *parent = nullptr);

    TextBlock *titleBlock() const { return m_title; }
    // Null without a subtitle, or without `active`.
    TextBlock *subtitleBlock() const { return m_subtitle; }
    TextBlock *chip() const { return m_chip; }

private:
    TextBlock *m_title;
    TextBlock *m_subtitle = nullptr;
    TextBlock *m_chip = nullptr;
};

} // namespace korvath

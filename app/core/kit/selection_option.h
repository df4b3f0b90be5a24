#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace korvath {

class ClockAnimation;
class TextBlock;

// The optional parts of a SelectionOption.
struct SelectionOptionExtras
{
    std::optional<QString> description;
    QWidget *leading = nullptr; // taken over by the tile
    std::optional<int> maxLines;
};

// The tile of an on/off choice in forms: an optional leading element, the title (with an
// optional line limit) and an optional description, then a check box. Tapping (or Space or
// Enter) calls onChanged with the opposite of `selected`; the tile does not change by itself,
// the caller passes the new state. Without onChanged the tile is disabled. Screen readers see
// one check box labelled with the title.
class SelectionOption : public QWidget
{
    Q_OBJECT

public:
    using Options = SelectionOptionExtras;

    SelectionOption(const QString &title, bool selected, std::function<void(bool)> onChanged,
                    Options options = {}, QWidget *parent = nullptr);

    static constexpr int tileMs = 200;
    static constexpr int checkMs = 140;

    QString title() const { return m_title; }
    std::optional<QString> description() const { return m_description; }
    bool isSelected() const { return m_selected; }
    // A new state from the caller.
    void setSelected(bool selected);
    void setOnChanged(std::function<void(bool)> onChanged);
    // Reacts to taps: it has onChanged and is not inside a disabled form.
    bool isInteractive() const { return bool(m_onChanged) && isEnabled(); }

    TextBlock *titleBlock() const { return m_titleBlock; }
    TextBlock *descriptionBlock() const { return m_descriptionBlock; }
    // How far the tile's colours are towards "selected", 0 to 1 (animated).
    qreal tileProgress() const;
    qreal checkProgress() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class SelectionOptionAccessible;
    void activate();
    void restyle();

    QString m_title;
    std::optional<QString> m_description;
    bool m_selected;
    std::function<void(bool)> m_onChanged;
    TextBlock *m_titleBlock;
    TextBlock *m_descriptionBlock = nullptr;
    QWidget *m_check;
    ClockAnimation *m_tile;
    ClockAnimation *m_checkAnimation;
    bool m_pressed = false;
};

} // namespace korvath

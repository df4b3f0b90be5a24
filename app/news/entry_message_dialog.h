#pragma once

#include "core/kit/shaped_dialog.h"

#include <QJsonObject>
#include <QPointer>

#include <functional>
#include <optional>

class QCheckBox;
class QScrollArea;

namespace korvath {

class EntryMessageBody;
class FilledButton;
class IconButton;
class PortalClient;
class TextBlock;

// One entry announcement as a dialog: the brand logo, the title, the body, the box "دیگر به من
// نمایش نده" (not for records shown once, nor in preview) and the closing button. Both the
// close button and the main button finish it with an answer, the box's state; any other close
// (Escape, the window's close, the end of the announcement) gives none, and then, when the box
// is ticked, onSuppress runs. In preview nothing is stored or reported: the page only shows
// staff how the record will look. Like the kit's dialogs it is drawn whole, its corners rounded.
// Open it with open(), never exec().
class EntryMessageDialog : public ShapedDialog
{
    Q_OBJECT

public:
    EntryMessageDialog(PortalClient *client, QJsonObject announcement, bool preview = false,
                       std::function<void()> onShown = {}, std::function<void()> onSuppress = {},
                       QWidget *parent = nullptr);
    ~EntryMessageDialog() override;

    static constexpr int edgeMargin = 12;
    static constexpr int contentMargin = 24;
    static constexpr int radius = 28;
    // The widest the dialog gets for a "size": 360 (1), 820 (3), else 560.
    static int maximumWidthFor(const QJsonValue &size);

    QJsonObject announcement() const { return m_announcement; }
    bool isPreview() const { return m_preview; }

    // The dialog's answer: the box's state when a button closed it, none otherwise (also
    // while it is open).
    std::optional<bool> answer() const { return m_answer; }
    bool dontShowAgain() const { return m_dontShowAgain; }

    // Null when the box is not offered.
    QCheckBox *dontShowAgainBox() const { return m_box; }
    FilledButton *mainButton() const { return m_main; }
    IconButton *closeButton() const { return m_close; }
    TextBlock *titleBlock() const { return m_title; }
    EntryMessageBody *body() const { return m_body; }

    // Sizes the dialog for its window: 12 from the window's edges, at most maximumWidthFor
    // wide and 85 % of the window high, and centres it over the window.
    void fitToWindow() override;

    void done(int result) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void finishWith(bool answer);

    QJsonObject m_announcement;
    bool m_preview;
    std::function<void()> m_onShown;
    std::function<void()> m_onSuppress;
    bool m_shownReported = false;
    bool m_suppressReported = false;
    bool m_dontShowAgain = false;
    std::optional<bool> m_answer;
    bool m_answering = false;

    QScrollArea *m_scroll;
    QWidget *m_content;
    TextBlock *m_title;
    EntryMessageBody *m_body;
    QCheckBox *m_box = nullptr;
    FilledButton *m_main;
    IconButton *m_close;
};

} // namespace korvath

#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace korvath {

class IconView;
class KitButton;
class TextBlock;

// The short banner about a newer release: a raised amber card with the update icon (when
// there is room), "نسخهٔ جدید" over the version in Persian digits, a compact update button and
// a close button. Announced as a live region.
class UpdateAvailableNotice : public QWidget
{
    Q_OBJECT

public:
    UpdateAvailableNotice(const QString &version, std::function<void()> onUpdate, std::function<void()> onDismiss,
                          QWidget *parent = nullptr);

    QString version() const { return m_version; }
    QString versionText() const;
    KitButton *updateButton() const { return m_update; }
    QWidget *closeButton() const { return m_close; }
    bool showsIcon() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void placeIcon();

    QString m_version;
    IconView *m_icon;
    TextBlock *m_versionBlock;
    KitButton *m_update;
    QWidget *m_close;
};

} // namespace korvath

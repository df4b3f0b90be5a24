#pragma once

#include <QString>
#include <QWidget>

class QAbstractButton;

namespace korvath {

// A video of the outside video service inside an article: a button that opens the video's
// page through openPublicLink. Played in place nowhere on the desktop. An id that is not 1 to
// 32 ASCII letters and digits shows nothing at all.
class AparatEmbed : public QWidget
{
    Q_OBJECT

public:
    explicit AparatEmbed(const QString &videoId, QWidget *parent = nullptr);

    QString videoId() const { return m_videoId; }
    // Null when the id is not usable.
    QAbstractButton *button() const { return m_button; }

private:
    QString m_videoId;
    QAbstractButton *m_button = nullptr;
};

} // namespace korvath

#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "sports/sports_file_rule.h"

#include <optional>
#include <stdexcept>

class QScrollArea;

namespace korvath {

class KitButton;
class TextBlock;

// Saves a sports file through the host's save dialog: true when saved, false when the reader
// cancelled. Throws SportsExportRefused before the host is called for a refused export; the
// host's own errors come through unchanged.
QCoro::Task<bool> saveSportsFile(QByteArray bytes, QString fileName, QString mimeType);

// Opens the image preview of a view on the navigator enclosing the context (the preview takes
// the view); a width lays the poster out at that width, else at the window's.
void openSportsImage(QWidget *context, QWidget *child, const QString &fileName, const QString &title,
                     std::optional<qreal> width = std::nullopt);

// The preview of a sports view as a branded poster, and its save: pictures in it are waited
// for (at most 20 s), the poster is drawn at up to twice its size (never above 18,000,000
// pixels), encoded as PNG away from the UI thread and handed to saveSportsFile.
class SportsImagePreview : public QWidget
{
    Q_OBJECT

public:
    SportsImagePreview(QString title, QString fileName, QWidget *child, std::optional<qreal> width = std::nullopt,
                       QWidget *parent = nullptr);

    static constexpr double mostPixels = 18000000;
    static constexpr int mostPictures = 256;
    static constexpr int pictureLimitMs = 20000;

    // The pixel ratio of a poster of this logical size; none when it is too large or empty.
    static std::optional<double> pixelRatioFor(QSizeF poster);

    // Draws, encodes and saves (what the button does).
    QCoro::Task<> save();

    QWidget *poster() const { return m_poster; }
    QString fileName() const { return m_fileName; }
    bool isBusy() const { return m_busy; }
    std::optional<QString> message() const { return m_message; }
    KitButton *saveButton() const { return m_save; }
    // The size of the last image encoded, in pixels.
    QSize lastImageSize() const { return m_lastImage; }

Q_SIGNALS:
    // A save ended (whatever its outcome).
    void saveEnded();

private:
    void setBusy(bool busy);
    void setMessage(std::optional<QString> message);

    QString m_title;
    QString m_fileName;
    QWidget *m_poster;
    QScrollArea *m_scroll;
    TextBlock *m_messageBlock;
    KitButton *m_save;
    bool m_busy = false;
    std::optional<QString> m_message;
    QSize m_lastImage;
};

} // namespace korvath

#pragma once

#include "core/net/picture_want.h"
#include "core/state/load_generation.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

namespace korvath {

// How a picture fills its box, as for any picture; the picture is centred.
enum class ArtworkFit { Contain, Cover, Fill, FitWidth, FitHeight, None, ScaleDown };

struct NetworkArtworkOptions
{
    std::optional<int> cacheWidth; // decode width in pixels
    bool decorative = false;
    std::function<QWidget *()> errorBuilder;
    bool excludeFromSemantics = false;
    ArtworkFit fit = ArtworkFit::ScaleDown;
    std::optional<int> height;
    std::function<QWidget *()> loadingBuilder; // replaces the placeholder while loading
    QString semanticLabel;
    std::optional<int> width;
};

// A picture from the network. Pictures of the server's content store are asked for as a copy
// scaled to one of eight widths (sizedSource). While the picture loads, a quiet placeholder of
// the given size is shown (an empty box for decorative pictures); when it cannot be loaded,
// errorBuilder decides what is shown, else the element stays empty at its size. Pictures are
// fetched and cached by NetworkImageLoader and decoded at the size they are shown at
// (decodeWidth), so that memory follows what is on screen, not what the server sends.
class NetworkArtwork : public QWidget
{
    Q_OBJECT

public:
    using Fit = ArtworkFit;
    using Options = NetworkArtworkOptions;

    enum class State { Loading, Loaded, Failed };
    Q_ENUM(State)

    explicit NetworkArtwork(const QString &source, Options options = {}, QWidget *parent = nullptr);
    ~NetworkArtwork() override;

    // The address to load for a source and decode width: content-store pictures on the API host
    // become "/media/cms?path=…&width=<step>"; everything else is left unchanged.
    static QString sizedSource(const QString &source, std::optional<int> cacheWidth);
    static constexpr int widthSteps[] = {120, 240, 400, 480, 800, 960, 1200, 1600};
    // The widest column the client lays pictures out in.
    static constexpr int widestShownWidth = 760;
    // The decode width of a picture shown `logicalWidth` wide: that many device pixels.
    static int decodeWidthFor(int logicalWidth);
    // What the picture is decoded at: cacheWidth when given, else the given width, else the
    // widest column, in device pixels (never enlarged past the picture itself).
    int decodeWidth() const;

    // Shows another picture; the old one is not kept while the new one loads.
    void setSource(const QString &source);
    QString source() const { return m_source; }
    // The address actually loaded.
    QString loadedAddress() const { return m_address; }

    State state() const { return m_state; }
    QImage image() const { return m_image; }
    // The placeholder or error element shown now, or null.
    QWidget *stand() const { return m_stand; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void stateChanged(NetworkArtwork::State state);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void load();
    void arrived(int generation, const QImage &image);
    void setStand(QWidget *widget);
    void setState(State state);
    QRectF targetRect() const;

    QString m_source;
    QString m_address;
    Options m_options;
    State m_state = State::Loading;
    QImage m_image;
    QPointer<QWidget> m_stand;
    // The picture is the loader's, shared with other artworks: a new load gives up the want
    // (m_want), which ends the download once nobody wants it, rather than a load's scope.
    LoadGeneration m_loads;
    // Renewed by each load: the download of a picture no longer shown ends unless someone
    // else still wants it.
    PictureWant m_want;
};

} // namespace korvath

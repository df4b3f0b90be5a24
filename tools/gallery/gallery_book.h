#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <initializer_list>

namespace korvath::gallery {

// One element shown in the gallery, built afresh for each theme.
struct GallerySample
{
    QString section;
    QString name;
    std::function<QWidget *()> build;
    QSize size; // fixed size of the sample's frame; height 0 lets the sample choose
    int settleMs = 0; // how long the sample's own loads run before it is written as a picture
};

// The children stacked without margins.
inline QWidget *column(std::initializer_list<QWidget *> children, int spacing = 12)
{
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *child : children)
        layout->addWidget(child);
    return holder;
}

// The gallery's list of samples; each part of the kit adds its own.
class GalleryBook
{
public:
    void add(const QString &section, const QString &name, std::function<QWidget *()> build, QSize size = QSize(420, 0),
             int settleMs = 0)
    {
        m_samples.append(GallerySample{section, name, std::move(build), size, settleMs});
    }
    const QList<GallerySample> &samples() const { return m_samples; }

private:
    QList<GallerySample> m_samples;
};

// Samples of the theme, the design kit, feedback and page chrome.
void addKitSamples(GalleryBook &book);
// Samples of loaders, branded loading, the account boundary, fields and artwork.
void addLoaderSamples(GalleryBook &book);
// Samples of the administration kit and a secured page in each state.
void addAdminSamples(GalleryBook &book);
// Samples of the editorial desk.
void addEditorialSamples(GalleryBook &book);
// Samples of the sports elements.
void addSportsSamples(GalleryBook &book);
// Samples of the corporate back office's core pages and picker.
void addCorporateSamples(GalleryBook &book);

} // namespace korvath::gallery

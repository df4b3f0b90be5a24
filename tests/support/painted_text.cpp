/*
 * Renders a widget on a paint device whose engine records the text runs and drops the other
 * drawing, then tells whether a text stands whole among such runs. The device answers size and
 * resolution queries from the widget, which must therefore outlive it, and owns the engine whose
 * list fills in drawing order until it is copied out. The comparison needs no widget: it takes a
 * list of runs, looks for an ellipsis first and counts characters after that.
 */
#include "painted_text.h"

#include <QHash>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QWidget>

namespace korvath::test {

namespace {

constexpr QChar ellipsis(0x2026);

// Keeps the text of every run drawn; every other drawing is dropped.
class TextKeepingEngine : public QPaintEngine
{
public:
    // Claiming all features keeps QPainter from emulating those an engine lacks, which could
    // change the calls that arrive here.
    TextKeepingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    QStringList texts;

    // A false here would make QPainter::begin() fail, and nothing would be recorded.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    Type type() const override { return QPaintEngine::User; }
    void drawTextItem(const QPointF &, const QTextItem &item) override { texts.append(item.text()); }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawRects(const QRectF *, int) override {}
    void drawRects(const QRect *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawLines(const QLine *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawEllipse(const QRect &) override {}
    void drawPoints(const QPointF *, int) override {}
    void drawPoints(const QPoint *, int) override {}
};

// A device of the widget's size and resolution, so that fonts resolve as they do on screen.
class TextKeepingDevice : public QPaintDevice
{
public:
    explicit TextKeepingDevice(const QWidget *widget) : m_widget(widget) {}

    QPaintEngine *paintEngine() const override { return &m_engine; }
    QStringList texts() const { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_widget->width();
        case PdmHeight:
            return m_widget->height();
        case PdmWidthMM:
            return m_widget->widthMM();
        case PdmHeightMM:
            return m_widget->heightMM();
        case PdmNumColors:
            return 0;
        case PdmDepth:
            return 32;
        case PdmDpiX:
            return m_widget->logicalDpiX();
        case PdmDpiY:
            return m_widget->logicalDpiY();
        case PdmPhysicalDpiX:
            return m_widget->physicalDpiX();
        case PdmPhysicalDpiY:
            return m_widget->physicalDpiY();
        case PdmDevicePixelRatio:
            // This metric is a whole number, so a ratio of 1.5 becomes 1; the scaled metric below
            // carries the fraction.
            return int(m_widget->devicePixelRatio());
        case PdmDevicePixelRatioScaled:
            return int(m_widget->devicePixelRatioF() * devicePixelRatioFScale());
        }
        return 0;
    }

private:
    const QWidget *m_widget;
    // Mutable because paintEngine() is const but has to hand out an engine that painting changes.
    mutable TextKeepingEngine m_engine;
};

QHash<QChar, int> letterCounts(const QString &text)
{
    QHash<QChar, int> counts;
    for (const QChar c : text) {
        // Blanks are not counted, so neither a line break nor the space notWhole() puts between
        // runs changes the result.
        if (!c.isSpace())
            ++counts[c];
    }
    return counts;
}

} // namespace

QStringList paintedTexts(QWidget *widget)
{
    TextKeepingDevice device(widget);
    widget->render(&device);
    return device.texts();
}

QString notWhole(const QStringList &painted, const QString &text)
{
    const QString drawn = painted.join(QChar(u' '));
    if (drawn.contains(ellipsis))
        return QStringLiteral("an ellipsis is drawn: [%1]").arg(painted.join(QStringLiteral("|")));
    const QHash<QChar, int> have = letterCounts(drawn);
    const QHash<QChar, int> need = letterCounts(text);
    for (auto it = need.cbegin(); it != need.cend(); ++it) {
        // Only a shortfall counts: "Anna" needs n twice, so the runs "An" and "a" give 1 < 2 and a
        // message. Surplus letters and the order of the runs make no difference.
        if (have.value(it.key()) < it.value())
            return QStringLiteral("\"%1\" is not drawn whole: [%2]").arg(text, painted.join(QStringLiteral("|")));
    }
    return {};
}

} // namespace korvath::test

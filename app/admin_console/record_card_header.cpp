#include "admin_console/record_card_header.h"

#include "core/kit/icon_view.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// A small rounded chip behind a text, in a theme colour.
class RecordStateChip : public TextBlock
{
public:
    RecordStateChip(const QString &text, ThemeColor background, ThemeColor foreground)
        : TextBlock(text), m_background(std::move(background))
    {
        TextStyle style = currentTheme().labelSmall;
        style.weight = QFont::DemiBold;
        setTextStyle(style);
        setColor(std::move(foreground));
        setContentsMargins(10, 2, 10, 2);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath pill;
            pill.addRoundedRect(QRectF(rect()), 10, 10);
            painter.fillPath(pill, m_background(currentTheme()));
        }
        TextBlock::paintEvent(event);
    }

private:
    ThemeColor m_background;
};

// The icon tile of a record header.
class RecordIconTile : public QWidget
{
public:
    explicit RecordIconTile(const QString &icon)
    {
        setFixedSize(44, 44);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new IconView(icon, 24, [](const Theme &theme) { return theme.colors.onPrimaryContainer; }), 0,
                          Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(tile, currentTheme().colors.primaryContainer);
    }
};

} // namespace

RecordCardHeader::RecordCardHeader(const QString &title, const QString &icon, std::optional<QString> subtitle,
                                           std::optional<bool> active, std::optional<int> maxLines, QWidget *parent)
    : QWidget(parent), m_title(new TextBlock(title))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 10);
    row->setSpacing(12);
    row->addWidget(new RecordIconTile(icon), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    TextStyle titleStyle = currentTheme().titleSmall;
    titleStyle.weight = QFont::Bold;
    m_title->setTextStyle(titleStyle);
    if (maxLines)
        m_title->setMaxLines(*maxLines);
    texts->addWidget(m_title);
    if (subtitle) {
        m_subtitle = new TextBlock(*subtitle);
        m_subtitle->setTextStyle(currentTheme().bodySmall);
        m_subtitle->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
        m_subtitle->setTextDirection(Qt::LeftToRight);
        m_subtitle->setAlignment(Qt::AlignLeading);
        texts->addWidget(m_subtitle);
    }
    if (active) {
        if (*active)
            m_chip = new RecordStateChip(u"حساب فعال"_s, [](const Theme &theme) { return theme.colors.primaryContainer; },
                                         [](const Theme &theme) { return theme.colors.onPrimaryContainer; });
        else
            m_chip = new RecordStateChip(u"حساب غیرفعال"_s, [](const Theme &theme) { return theme.colors.errorContainer; },
                                         [](const Theme &theme) { return theme.colors.onErrorContainer; });
        texts->addWidget(m_chip, 0, Qt::AlignLeading);
    }
    row->addLayout(texts, 1);
}

} // namespace korvath

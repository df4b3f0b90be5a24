#include "core/kit/date_line.h"

#include "core/text/persian_format.h"

#include "core/kit/icon_view.h"
#include "core/kit/theme.h"
#include "core/kit/screen_metrics.h"

#include <QHBoxLayout>
#include <QLabel>

namespace korvath {

using namespace Qt::StringLiterals;

QString articleDateText(const NewsArticle &article)
{
    if (!article.publishDate)
        return u"کوروات"_s;
    const QJsonValue raw = article.json.value(u"publishDate"_s);
    if (raw.isString())
        return persianDateValue(raw.toString());
    return persianDate(*article.publishDate);
}

DateLine::DateLine(const NewsArticle &article, int iconSize, qreal textSize, bool chevron, QWidget *parent)
    : QWidget(parent), m_text(new QLabel(articleDateText(article)))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    auto secondary = [](const Theme &theme) { return theme.colors.onSurfaceVariant; };
    if (article.publishDate)
        row->addWidget(new IconView(u"round/schedule"_s, iconSize, secondary));
    m_text->setTextFormat(Qt::PlainText);
    TextStyle style = currentTheme().bodySmall;
    style.size = textSize;
    m_text->setFont(style.font());
    auto recolor = [this] {
        QPalette palette = m_text->palette();
        palette.setColor(QPalette::WindowText, currentTheme().colors.onSurfaceVariant);
        m_text->setPalette(palette);
    };
    recolor();
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, recolor);
    row->addWidget(m_text);
    row->addStretch(1);
    if (chevron) {
        row->addWidget(new IconView(chevronToReadingEnd(), iconSize + 4, secondary));
    }
}

QString DateLine::text() const
{
    return m_text->text();
}

} // namespace korvath

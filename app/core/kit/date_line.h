#pragma once

#include "core/net/news_article.h"

#include <QString>
#include <QWidget>

class QLabel;

namespace korvath {

// The date line text of an article: its Solar publish date, or the outlet's name without one.
QString articleDateText(const NewsArticle &article);

// An article's date line in the secondary text colour: a clock icon and its date, or the
// outlet's name alone when it has no date (a clock beside a name tells no time); optionally a
// chevron pointing to the reading end at the far end.
class DateLine : public QWidget
{
    Q_OBJECT

public:
    DateLine(const NewsArticle &article, int iconSize, qreal textSize, bool chevron = false, QWidget *parent = nullptr);

    QString text() const;

private:
    QLabel *m_text;
};

} // namespace korvath

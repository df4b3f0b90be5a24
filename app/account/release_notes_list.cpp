#include "account/release_notes_list.h"

#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// The dot before each item; decorative, so screen readers pass over it.
class ReleaseNoteDot : public QWidget
{
public:
    ReleaseNoteDot()
    {
        setFixedSize(6, 6);
        setAccessibleName(QString());
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(currentTheme().colors.primary);
        painter.drawEllipse(rect());
    }
};

} // namespace

QStringList releaseNoteItems(const QString &notes)
{
    static const QRegularExpression separators(u"[\\r\\n؛;]+"_s);
    static const QRegularExpression marker(u"^(?:[-•●]\\s+|[0-9۰-۹٠-٩]+[.)]\\s+)"_s);
    QStringList items;
    for (const QString &piece : notes.split(separators)) {
        QString item = piece.trimmed();
        const QRegularExpressionMatch match = marker.match(item);
        if (match.hasMatch())
            item = item.mid(match.capturedLength());
        if (!item.isEmpty())
            items.append(item);
    }
    return items;
}

ReleaseNotesList::ReleaseNotesList(const QString &notes, QWidget *parent) : QWidget(parent), m_items(releaseNoteItems(notes))
{
    setLayoutDirection(Qt::RightToLeft);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (const QString &item : std::as_const(m_items)) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        auto *dotColumn = new QVBoxLayout;
        dotColumn->setContentsMargins(0, 10, 0, 0);
        dotColumn->addWidget(new ReleaseNoteDot);
        dotColumn->addStretch();
        row->addLayout(dotColumn);
        auto *text = new TextBlock(item);
        text->setTextStyle(TextStyle{14, QFont::Normal, 1.7});
        text->setTextDirection(Qt::RightToLeft);
        row->addWidget(text, 1);
        column->addLayout(row);
    }
}

} // namespace korvath

#include "account/release_notes_list.h"

#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include <QHBoxLayout>
#include <QPainter>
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

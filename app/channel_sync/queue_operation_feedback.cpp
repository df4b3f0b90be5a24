/*
 * Builds a one-time picture of a queue action in its constructor: the texts and counts are fixed
 * there, and neither the label nor the counters are touched afterwards, so new numbers need a new
 * widget. The text blocks are kept as members so that label() and counterTexts() read back what is
 * on screen, formatted digits included, rather than the values passed in.
 */
#include "channel_sync/queue_operation_feedback.h"

#include "core/kit/accessibility.h"
#include "core/kit/icon_view.h"
#include "core/kit/loading_label.h"
#include "core/kit/rounded_surface.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/state/motion.h"
#include "core/text/persian_format.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace korvath {

QueueOperationFeedback::QueueOperationFeedback(const QString &label, std::optional<qint64> confirmed, qint64 failed,
                                               std::optional<qint64> pending, QWidget *parent)
    : QWidget(parent), m_label(new TextBlock(loadingLabel(label)))
{
    setObjectName(u"queue-operation-feedback"_s);
    setLayoutDirection(Qt::RightToLeft);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new RoundedSurface(outlinedLook(16, [](const Theme &theme) { return theme.colors.surfaceContainerLow; }));
    outer->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new IconView(u"round/sync"_s, 22, [](const Theme &theme) { return theme.colors.primary; }), 0, Qt::AlignTop);
    m_label->setTextStyle(currentTheme().bodyMedium);
    row->addWidget(m_label, 1);
    column->addLayout(row);
    // The confirmed count gates the whole row: without it, failed and pending are not shown
    // either, whatever their values.
    if (confirmed) {
        auto *divider = dividerRule();
        column->addWidget(divider);
        auto *counters = new QHBoxLayout;
        // Puts a number above its caption in a cell of stretch 1, so the cells share the width
        // evenly. The order of the calls is both the order on screen and the order of
        // counterTexts().
        auto add = [this, counters](qint64 value, const QString &caption) {
            auto *cell = new QVBoxLayout;
            auto *number = new TextBlock(persianDigits(QString::number(value)));
            TextStyle style = currentTheme().titleLarge;
            style.weight = QFont::Bold;
            number->setTextStyle(style);
            number->setAlignment(Qt::AlignCenter);
            auto *text = new TextBlock(caption);
            text->setTextStyle(currentTheme().labelMedium);
            text->setAlignment(Qt::AlignCenter);
            cell->addWidget(number);
            cell->addWidget(text);
            counters->addLayout(cell, 1);
            m_counters.append(number);
        };
        add(*confirmed, u"تأییدشده"_s);
        add(failed, u"ناموفق"_s);
        if (pending)
            add(*pending, u"در انتظار"_s);
        column->addLayout(counters);
    }
    // The motion setting is read once, here. When it is reduced, m_bar stays null, and that is
    // what hasProgressBar() reports.
    if (!Motion::reduced()) {
        m_bar = new QProgressBar;
        // An equal minimum and maximum puts QProgressBar into its busy state, which shows activity
        // without claiming a percentage.
        m_bar->setRange(0, 0);
        m_bar->setTextVisible(false);
        m_bar->setFixedHeight(4);
        m_bar->setAccessibleName(u"عملیات در حال اجراست"_s);
        column->addWidget(m_bar);
    }
    // Announces the block's text rather than the raw argument, so the spoken label has been
    // through loadingLabel() like the visible one.
    makeLiveRegion(this, m_label->text());
}

QString QueueOperationFeedback::label() const
{
    return m_label->text();
}

QStringList QueueOperationFeedback::counterTexts() const
{
    QStringList texts;
    for (TextBlock *counter : m_counters)
        texts.append(counter->text());
    return texts;
}

} // namespace korvath

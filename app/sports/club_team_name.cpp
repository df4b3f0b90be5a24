/*
 * Lays out a team name and, for the club, a pair of stars before it. The constructor does all the
 * work: it settles the club test, places the parts by the alignment and sets the screen reader
 * label, which stays right because the name and flag have no setters.
 */
#include "sports/club_team_name.h"

#include "core/kit/accessibility.h"
#include "core/kit/icon_view.h"
#include "core/kit/text_block.h"
#include "sports/fixture_record.h"

#include <QHBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

ClubTeamName::ClubTeamName(const QString &name, std::optional<bool> club, std::optional<TextStyle> style,
                           Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent), m_name(name), m_club(club.value_or(isClubTeamName(name))), m_text(new TextBlock(name))
{
    if (style)
        m_text->setTextStyle(*style);
    m_text->setAlignment(alignment);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const bool centred = alignment & Qt::AlignHCenter;
    const bool trailing = (alignment & Qt::AlignTrailing) || (alignment & Qt::AlignRight && isLeftToRight())
        || (alignment & Qt::AlignLeft && isRightToLeft());
    if (centred || trailing)
        row->addStretch(1);
    // The stars sit in a widget of their own without spacing, so the row's gap of 4 falls only
    // between the pair and the name.
    if (m_club) {
        auto *stars = new QWidget;
        stars->setObjectName(u"club-stars"_s);
        auto *pair = new QHBoxLayout(stars);
        pair->setContentsMargins(0, 0, 0, 0);
        pair->setSpacing(0);
        for (int i = 0; i < 2; ++i)
            pair->addWidget(new IconView(u"round/star"_s, 11, fixedColor(QColor::fromRgba(starColor))));
        row->addWidget(stars, 0, Qt::AlignVCenter);
    }
    // Next to a stretch the text keeps its natural width, so the stars stay beside it; otherwise
    // it takes all the free width.
    row->addWidget(m_text, centred || trailing ? 0 : 1);
    if (centred)
        row->addStretch(1);
    labelForScreenReaders(this, screenReaderLabel());
}

QString ClubTeamName::screenReaderLabel() const
{
    return m_club ? m_name + u"، دو ستاره"_s : m_name;
}

} // namespace korvath

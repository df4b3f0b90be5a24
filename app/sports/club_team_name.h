#pragma once

#include "core/kit/theme.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace korvath {

class TextBlock;

// One team name; the club's own team is marked with two gold stars before it. The club test is
// the flag when one is given (a table row's "taravan"), else isClubTeamName. Screen readers
// read the name, with "، دو ستاره" after the club's.
class ClubTeamName : public QWidget
{
    Q_OBJECT

public:
    ClubTeamName(const QString &name, std::optional<bool> club = std::nullopt, std::optional<TextStyle> style = std::nullopt,
                 Qt::Alignment alignment = Qt::AlignLeading, QWidget *parent = nullptr);

    static constexpr QRgb starColor = 0xFFAD7C1E;

    QString name() const { return m_name; }
    bool isClub() const { return m_club; }
    TextBlock *textBlock() const { return m_text; }
    QString screenReaderLabel() const;

private:
    QString m_name;
    bool m_club;
    TextBlock *m_text;
};

} // namespace korvath

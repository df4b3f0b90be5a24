#pragma once

#include <QJsonValue>
#include <QString>
#include <QWidget>

namespace korvath {

// A team's picture in a fixed square: the packaged club emblem for the club's own team, else
// the team's logo when it is a usable https address (an outlined shield when it fails to load),
// else the outlined shield.
class TeamEmblem : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { Club, Logo, Shield };
    Q_ENUM(Kind)

    TeamEmblem(const QString &name, const QJsonValue &logo, int size, int decodeWidth, int shieldSize,
               QWidget *parent = nullptr);

    static constexpr char clubEmblem[] = ":/assets/taravan.png";

    Kind kind() const { return m_kind; }
    // The logo address asked for (Logo only).
    QString logo() const { return m_logo; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind m_kind;
    QString m_logo;
};

} // namespace korvath

#pragma once

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace korvath {

class PortalClient;

// The signed-in user's private picture ("ProfileImage/Mine"), round. Loaded only while signed
// in, and again whenever the session's owner or the picture version changes; the person icon
// stands in while there is none.
class PrivateProfileAvatar : public QWidget
{
    Q_OBJECT

public:
    PrivateProfileAvatar(PortalClient *client, int diameter, bool editable, QWidget *parent = nullptr);

    bool hasPicture() const { return !m_picture.isNull(); }
    int loads() const { return m_loads; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();
    QCoro::Task<> load(int generation);

    QPointer<PortalClient> m_client;
    int m_diameter;
    bool m_editable;
    std::optional<QString> m_owner;
    int m_version = -1;
    int m_generation = 0;
    int m_loads = 0;
    QImage m_picture;
};

} // namespace korvath

#pragma once

#include "core/state/load_generation.h"

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class AccountBinding;
class FocusHints;
class IconButton;
class PortalClient;
class TextBlock;

// The signed-in member's private picture (core::endpoints::profilePicture), round, with the first
// character of the member's name (or the person icon) while there is none. Read-only it is
// the circle alone; editable it adds a camera button (pick a photo, frame it, upload it), a
// delete button while a picture is shown, the member's names and a progress line. Every
// avatar reloads when the session's owner or the picture version changes; an answer for an
// earlier owner or generation is dropped.
class PrivateProfileAvatar : public QWidget
{
    Q_OBJECT

public:
    PrivateProfileAvatar(PortalClient *client, int diameter, bool editable, QWidget *parent = nullptr);
    ~PrivateProfileAvatar() override;

    bool hasPicture() const { return !m_picture.isNull(); }
    // The picture as decoded for the circle (none while there is none).
    const QImage &picture() const { return m_picture; }
    int loads() const { return m_loads; }
    bool isBusy() const { return m_busy; }
    bool isConfirming() const { return m_confirming; }
    // The fallback's text: the first character of the display name, empty for the icon.
    QString fallbackInitial() const;
    IconButton *cameraButton() const { return m_camera; }
    IconButton *deleteButton() const { return m_delete; }
    // The progress line: while a framed photo uploads or the picture is deleted, else empty.
    QString progressText() const;

    QCoro::Task<> upload();
    QCoro::Task<> remove();

private:
    friend class AvatarCircle;
    void follow();
    void refresh();
    QCoro::Task<> load(int generation, std::optional<QString> owner);

    QPointer<PortalClient> m_client;
    // Follows whoever signs in; a step started under one account is not finished for another.
    AccountBinding *m_account;
    int m_diameter;
    bool m_editable;
    std::optional<QString> m_owner;
    int m_version = -1;
    // The download is shared by every avatar of the account, so it is not started within() a
    // load: one avatar's next load drops its answer and leaves the download to the others.
    LoadGeneration m_pictureLoads;
    int m_loads = 0;
    QImage m_picture;
    bool m_busy = false;
    // The busy work: the framed photo is on its way, or the picture is being deleted.
    bool m_uploading = false;
    bool m_removing = false;
    bool m_confirming = false;
    FocusHints *m_work = nullptr;
    QWidget *m_circle = nullptr;
    IconButton *m_camera = nullptr;
    IconButton *m_delete = nullptr;
    TextBlock *m_name = nullptr;
    TextBlock *m_userName = nullptr;
    TextBlock *m_progress = nullptr;
};

} // namespace korvath

#pragma once

#include "editorial/staff_screen.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QString>

#include <optional>

namespace korvath {

class DataSection;
class KitButton;
class PortalClient;
class TextButton;

// The staff browser over the server's file store: one folder at a time, twenty entries a page,
// folders as rows and files as cards (pictures as thumbnails with a zoomable preview), and the
// upload of a picture from the computer into the folder shown. Listing needs mediaView,
// uploading mediaUpload. In picker mode every picture also offers "انتخاب تصویر", and choosing
// one closes the page with the picture's server path (chosen()).
class MediaLibrary : public StaffScreen
{
    Q_OBJECT

public:
    MediaLibrary(PortalClient *client, bool picker, QWidget *parent = nullptr);
    ~MediaLibrary() override;

    static constexpr int pageSize = 20;
    static constexpr qint64 maxPictureBytes = 10'485'760;

    bool isPicker() const { return m_picker; }
    const QString &folder() const { return m_folder; }
    int pageIndex() const { return m_pageIndex; }
    int reloads() const { return m_reloads; }
    bool uploading() const { return m_uploading; }
    // The message shown, with whether it is an error.
    const std::optional<QString> &message() const { return m_message; }
    bool messageIsError() const { return m_messageIsError; }

    TextButton *upButton() const { return m_up; }
    KitButton *uploadButton() const { return m_upload; }
    QWidget *messageView() const { return m_messageView; }
    // Null without mediaView.
    DataSection *listing() const;

    // A picture the host's picker gave: its bytes and the extension it is sent with (told by
    // its bytes). Throws PortalFailure for a file over 10 MiB (before reading it) or bytes that
    // are no JPEG, PNG or WebP, and std::runtime_error for a file that is gone or unreadable
    // or an answer of another form. It reads the file and decodes the picture whole: upload()
    // runs it on the photo decoder's pool.
    struct PickedPicture
    {
        QByteArray bytes;
        QString extension;
    };
    static PickedPicture pickedPicture(const QVariant &answer);

    // Opens a listed folder (one that mediaFolderOpenable admits), at page 0, clearing the message.
    void openFolder(const QString &path);
    void openParent();
    void setPageIndex(int index);
    // Picks a picture from the computer and uploads it into the folder shown.
    QCoro::Task<> upload();
    // Opens the preview of a picture entry; in picker mode it can choose it.
    QCoro::Task<> preview(QJsonObject entry);
    // Closes the page with the entry's path (picker mode, pictures only).
    void choose(const QJsonObject &entry);

Q_SIGNALS:
    void chosen(const QString &path);
    // The listing was built anew (for tests).
    void listed();

private:
    void render();
    void renderListing();
    QWidget *buildListing(const QJsonValue &reply);
    void showMessage(const QString &message, bool error);
    bool allows(qint64 permission) const;

    bool m_picker;
    QString m_folder;
    int m_pageIndex = 0;
    int m_reloads = 0;
    bool m_uploading = false;
    std::optional<QString> m_message;
    bool m_messageIsError = false;
    bool m_done = false;

    QWidget *m_content;
    TextButton *m_up;
    KitButton *m_upload;
    QWidget *m_messageHost;
    QPointer<QWidget> m_messageView;
    QPointer<DataSection> m_listing;
};

// Pushes the library in browse mode ("فایل‌منیجر") over the navigator found from the place.
void openMediaLibrary(QWidget *place, PortalClient *client);

// Pushes the library in picker mode ("انتخاب تصویر") and completes with the chosen picture's
// server path, or nothing when the page is left without a choice.
QCoro::Task<std::optional<QString>> chooseCmsImage(QWidget *place, PortalClient *client);

} // namespace korvath

#pragma once

#include "admin_console/content_field.h"
#include "admin_console/content_value.h"
#include "admin_console/console_page.h"
#include "core/net/permissions.h"
#include "core/state/load_generation.h"
#include "corporate/corporate_asset_fields.h"
#include "corporate/corporate_mutation.h"
#include "corporate/members/asset_photo_bytes.h"

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class Chip;
class ContentFields;
class TextBlock;


// "پروندهٔ اموال": one asset's form, its custodian and its private photos. Photos are decoded
// off the UI thread to the box they are drawn in; of two photo loads the newer one wins. A save
// and a photo upload whose outcome is unknown wait apart: the save button follows up only the
// save, "پیگیری درخواست تصویر" (under "افزودن تصویر", where a photo's answer stands) only the
// upload, and the form can be saved while an upload waits: the page then stays open.
class CorporateAssetEditor : public CorporateMutation
{
    Q_OBJECT

public:
    static constexpr int photoHeight = assetPhotoHeight;

    CorporateAssetEditor(PortalClient *client, std::optional<QJsonObject> record, QWidget *parent = nullptr);

    qint64 permission() const override { return Permission::assetsView; }

    QJsonObject row() const { return m_row; }
    ValueMap values() const { return m_data; }
    AssetCustodianMode custodianMode() const { return m_mode; }
    bool existed() const { return m_existed; }
    bool isEditable();
    const QList<QJsonObject> &photos() const { return m_photos; }
    // The decoded picture of each photo by its position; null while decoding or when it
    // cannot be shown.
    QList<QImage> decodedPhotos() const { return m_images; }
    int photoGeneration() const { return m_photoLoads.value(); }

    void setCustodianMode(AssetCustodianMode mode);
    QCoro::Task<> save() { co_await submitWrite(); }
    QCoro::Task<> reloadPhotos();
    QCoro::Task<> addPhoto();
    QCoro::Task<> choosePhoto(QJsonObject photo);
    QCoro::Task<> deletePhoto(QJsonObject photo);
    QCoro::Task<> followUpPhoto();

    ContentFields *form() const { return m_form; }
    QList<Chip *> custodianChips() const { return m_chips; }
    QAbstractButton *saveButton() const { return footerMainButton(); }
    QAbstractButton *addPhotoButton() const { return m_addPhoto; }
    QAbstractButton *photoFollowUpButton() const { return m_photoFollowUp; }
    QAbstractButton *backButton() const { return m_back; }
    QWidget *photoList() const { return m_photoList; }

    static QString photoFailureText();   // "تصاویر خصوصی دریافت نشدند."
    static QString uploadFailureText();  // "بارگذاری تصویر انجام نشد. …"
    static QString photoAddedText();     // "تصویر افزوده شد؛ …"
    static QString undecodableText();    // "تصویر قابل نمایش نیست."
    static QString uncertainPhotoText(); // "نتیجهٔ تصویر مشخص نیست. …"
    // A save confirmed while a photo's outcome is unknown: "پروندهٔ اموال ذخیره شد؛ …"
    static QString savedWhilePhotoWaitsText();

Q_SIGNALS:
    // Every photo of the newest load has been decoded (or found not decodable).
    void photosDecoded();

protected:
    QWidget *createBody() override;
    void refreshBody() override;
    void showEvent(QShowEvent *event) override;
    bool maySubmit() override;
    QCoro::Task<std::optional<CorporateWrite>> prepareWrite() override;
    QString failureText(WriteKind kind, bool uncertain) const override;
    void savedInPlace() override;

private:
    void buildForm();
    void fillPhotos();
    // An uploaded photo was confirmed: said, and the photos read again.
    void photoAdded();
    QCoro::Task<> decodePhotos(int generation, QList<QJsonObject> photos);

    QJsonObject m_row;
    QJsonObject m_received; // the data of the record given to the page
    ValueMap m_data;
    AssetCustodianMode m_mode = AssetCustodianMode::None;
    bool m_existed = false;
    bool m_photosRequested = false;
    QList<QJsonObject> m_photos;
    QList<QImage> m_images;
    QList<bool> m_undecodable; // bytes there, but no picture in them
    bool m_photosLoaded = false; // a photo list has arrived
    bool m_photosFailed = false; // the last photo load failed
    LoadGeneration m_photoLoads;
    bool m_photosChanged = true;
    bool m_photosBusy = false;
    bool m_tracking = false;

    QVBoxLayout *m_column = nullptr;
    ContentFields *m_form = nullptr;
    QList<Chip *> m_chips;
    QWidget *m_photoSection = nullptr;
    QAbstractButton *m_addPhoto = nullptr;
    QWidget *m_photoList = nullptr;
    QVBoxLayout *m_photoColumn = nullptr;
    QAbstractButton *m_photoFollowUp = nullptr;
    QAbstractButton *m_back = nullptr;
};

} // namespace korvath

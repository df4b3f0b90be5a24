#pragma once

#include "admin_console/content_field.h"
#include "admin_console/content_value.h"
#include "admin_console/console_page.h"
#include "corporate/corporate_list_state.h"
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


// How an asset's custodian is recorded on its file page (never sent).
enum class AssetCustodianMode {
    None = 0,     // "بدون تحویل‌گیرنده"
    Registered = 1, // "شخص ثبت‌شده": a person of the people register
    External = 2, // "شخص خارج از فهرست"
};

// The asset file's form: the asset's own fields, the custodian field of the mode, and the
// disclosure fields when the viewer may decide them.
QList<ContentField> assetFields(AssetCustodianMode mode, bool disclosure);

// "/panel/corporate/assets": the company's equipment, searched by exact asset number and
// filtered by category, condition and publication.
class AdminCorporateAssetsPage : public CorporateListState
{
    Q_OBJECT

public:
    static constexpr int pageSize = CorporateListSpec::registerPageSize;

    explicit AdminCorporateAssetsPage(PortalClient *client, QWidget *parent = nullptr);

    qint64 permission() const override { return 1130; }

    int pageNumber() const { return page(); }
    qint64 totalCount() const { return total(); }
    ValueMap filters() const { return m_filters; }

    void search();
    // The filter sheet over a copy of the filters; applied (page 1, a load) when confirmed.
    QCoro::Task<> openFilters();
    QCoro::Task<> openAsset(std::optional<QJsonObject> row);
    QCoro::Task<> deleteAsset(QJsonObject row);

    QAbstractButton *newButton() const { return m_new; }
    ContentFields *searchForm() const { return m_searchForm; }
    QAbstractButton *searchButton() const { return m_search; }
    QAbstractButton *filterButton() const { return m_filter; }
    TextBlock *countLine() const { return m_count; }

    static QString failureText(); // "فهرست اموال دریافت نشد."
    static QString emptyText();   // "اموالی با این مشخصات پیدا نشد."

protected:
    QWidget *createBody() override;
    void refreshBody() override;
    std::function<QCoro::Task<QJsonValue>()> pageRead() override;
    ListPage readPage(const QJsonValue &data) override;
    QWidget *rowCard(const QJsonObject &row) override;

private:
    ValueMap m_filters;

    QAbstractButton *m_new = nullptr;
    ContentFields *m_searchForm = nullptr;
    QAbstractButton *m_search = nullptr;
    QAbstractButton *m_filter = nullptr;
    TextBlock *m_count = nullptr;
};

// "پروندهٔ اموال": one asset's form, its custodian and its private photos. Photos are decoded
// off the UI thread to the box they are drawn in; of two photo loads the newer one wins.
class CorporateAssetEditor : public CorporateMutation
{
    Q_OBJECT

public:
    static constexpr int photoHeight = assetPhotoHeight;

    CorporateAssetEditor(PortalClient *client, std::optional<QJsonObject> record, QWidget *parent = nullptr);

    qint64 permission() const override { return 1130; }

    QJsonObject row() const { return m_row; }
    ValueMap values() const { return m_data; }
    AssetCustodianMode custodianMode() const { return m_mode; }
    bool existed() const { return m_existed; }
    bool isEditable();
    const QList<QJsonObject> &photos() const { return m_photos; }
    // The decoded picture of each photo by its position; null while decoding or when it
    // cannot be shown.
    QList<QImage> decodedPhotos() const { return m_images; }
    int photoGeneration() const { return m_photoGeneration; }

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
    static QString undecodableText();    // "تصویر قابل نمایش نیست."

Q_SIGNALS:
    // Every photo of the newest load has been decoded (or found not decodable).
    void photosDecoded();

protected:
    QWidget *createBody() override;
    void refreshBody() override;
    void showEvent(QShowEvent *event) override;
    bool maySubmit() override;
    QCoro::Task<std::optional<CorporateWrite>> prepareWrite() override;

private:
    void buildForm();
    void fillPhotos();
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
    int m_photoGeneration = 0;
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

// Samples of the corporate core: a scoped action idle, waiting for its follow-up and refused,
// a command page holding its result, and the record picker's sheet.
#include "gallery_book.h"

#include "admin_console/admin_sheet.h"
#include "corporate/admin_corporate_lookup.h"
#include "corporate/corporate_command_page.h"
#include "corporate/corporate_scoped_action.h"

#include <QJsonArray>

namespace korvath::gallery {

namespace {

using namespace Qt::StringLiterals;

enum class ScopedPhase { Idle, FollowUp, Refused };

// A scoped action without a client, shown as allowed, in a fixed phase.
class GalleryScopedAction : public CorporateScopedAction
{
public:
    GalleryScopedAction(CorporateScopedActionShape shape, ScopedPhase phase) : CorporateScopedAction(nullptr, std::move(shape))
    {
        if (phase == ScopedPhase::FollowUp) {
            holdPendingRequest(this->shape().endpoint, QByteArrayLiteral("{}"));
            setUncertain(true);
            setError(uncertainText());
        } else if (phase == ScopedPhase::Refused) {
            setError(refusedText());
        }
        rebuild();
    }

    bool allowed() override { return true; }
};

// A command page without a client that holds the server's result.
class GalleryCommandPage : public CorporateCommandPage
{
public:
    explicit GalleryCommandPage(CorporateCommandShape shape) : CorporateCommandPage(nullptr, std::move(shape))
    {
        rebuild();
        showResult(QJsonObject{{u"created"_s, 3}, {u"alreadyExists"_s, 0}, {u"zeroAmount"_s, 1}});
    }

    bool allowed() override { return true; }
};

// The picker without a client, showing one page of people.
class GalleryLookup : public CorporateRecordLookup
{
public:
    GalleryLookup() : CorporateRecordLookup(nullptr, u"people"_s, u"انتخاب شخص"_s)
    {
        QJsonArray people;
        const QStringList names{u"مهدی رستمی"_s, u"نرگس فلاحی"_s, u"کاوه امیری"_s, u"سارا نوروزی"_s,
                                u"علی شریفی"_s,  u"مریم احمدی"_s, u"حسین کریمی"_s};
        for (qsizetype i = 0; i < names.size(); ++i)
            people.append(QJsonObject{{u"id"_s, int(i + 1)}, {u"name"_s, names.at(i)}});
        showReply(people);
    }

protected:
    bool hasAccess() const override { return true; }
};

QJsonObject galleryDocument()
{
    return QJsonObject{{u"id"_s, u"d-1"_s}, {u"version"_s, u"v3"_s}, {u"state"_s, 2},
                       {u"data"_s, QJsonObject{{u"title"_s, u"صورت‌جلسهٔ مجمع عمومی سالانه"_s}}}};
}

CorporateScopedActionShape metricWithdraw()
{
    return metricOperationAction(QJsonObject{{u"id"_s, u"metrics-1"_s}, {u"version"_s, u"v1"_s}, {u"state"_s, 3},
                                             {u"data"_s, QJsonObject{{u"title"_s, u"آمار ماهانهٔ اینستاگرام"_s}}}},
                                 MetricOperation::Withdraw);
}

} // namespace

void addCorporateSamples(GalleryBook &book)
{
    book.add(u"Corporate"_s, u"Scoped action"_s, [] { return new GalleryScopedAction(documentPublishAction(galleryDocument()), ScopedPhase::Idle); },
             QSize(460, 420));
    book.add(u"Corporate"_s, u"Scoped action follow-up"_s,
             [] { return new GalleryScopedAction(metricWithdraw(), ScopedPhase::FollowUp); }, QSize(460, 640));
    book.add(u"Corporate"_s, u"Scoped action refused"_s,
             [] { return new GalleryScopedAction(documentPublishAction(galleryDocument()), ScopedPhase::Refused); }, QSize(460, 520));
    book.add(u"Corporate"_s, u"Command result"_s, [] { return new GalleryCommandPage(payrollCommand()); }, QSize(460, 1040));
    book.add(u"Corporate"_s, u"Record lookup"_s, [] {
        auto *sheet = new AdminSheet(u"انتخاب شخص"_s, new GalleryLookup);
        // Shown in place, not as a window of its own.
        sheet->setWindowFlags(Qt::Widget);
        return sheet;
    }, QSize(460, 720));
}

} // namespace korvath::gallery

/*
 * Builds the member-area screens for published records: a paged list, the detail page opened from
 * a record, and photos loaded on demand. In CorporatePage the kind, page number and current-only
 * flag drive everything: they form the key of a DataSection, whose loader sends them to the server
 * and whose builder turns the reply into cards or a media view. Pressing a card's detail button
 * pushes a new page with its own DataSection, which fetches one record by id and shows it as a
 * CorporateDetail. Loaders are coroutines that take their arguments by value and hold the client
 * through a QPointer, so they need nothing from the widget that started them.
 */
#include "corporate/members/corporate_pages.h"

#include "core/kit/account_boundary.h"
#include "core/kit/card_surface.h"
#include "core/kit/data_section.h"
#include "core/kit/fitted_photo.h"
#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/news_pagination.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_notice.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/scrolling_title.h"
#include "core/kit/switch_button.h"
#include "core/kit/text_block.h"
#include "core/net/portal_client.h"
#include "core/text/display_text.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"
#include "corporate/members/asset_photo_bytes.h"
#include "corporate/members/corporate_media.h"
#include "corporate/members/members_endpoints.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <stdexcept>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// The box a photo is drawn in: the widest the 460 px window shows it, 220 high.
constexpr QSize memberPagePhotoBox(460, 220);

// Gives only real JSON strings. A number, null or missing value becomes an empty string, unlike
// jsonTextForm, which the ids and counts go through.
QString memberPageText(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}

// Keeps the objects of a JSON array in order and skips other elements, so [{…}, null, 5] gives one
// entry. A missing or non-array value gives an empty list, which lets callers loop or test
// isEmpty() without checking first.
QList<QJsonObject> memberPageObjects(const QJsonValue &list)
{
    QList<QJsonObject> objects;
    for (const QJsonValue &item : list.toArray()) {
        if (item.isObject())
            objects.append(item.toObject());
    }
    return objects;
}

// A count or weight: "—" when missing.
QString memberPageCountText(const QJsonValue &value)
{
    // Zero is not missing: only undefined and null get the dash, while a count of 0 is formatted
    // like other numbers.
    if (value.isUndefined() || value.isNull())
        return u"—"_s;
    return persianNumber(jsonTextForm(value));
}

TextBlock *memberPageBlock(const QString &text, const TextStyle &style, QWidget *parent = nullptr)
{
    auto *block = new TextBlock(text, parent);
    block->setTextStyle(style);
    return block;
}

// The label/value rows of a record: label on the start side, value on the end, 2 : 3.
QWidget *memberPageFieldRows(const QList<MemberFieldRow> &rows)
{
    // Created without a parent; the layout that the caller adds it to takes ownership. With no
    // rows the result is an empty holder, not null.
    auto *holder = new QWidget;
    holder->setObjectName(u"memberFields"_s);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const Theme &theme = currentTheme();
    for (const MemberFieldRow &row : rows) {
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        TextBlock *label = memberPageBlock(row.label, theme.bodySmall);
        label->setObjectName(u"fieldLabel"_s);
        label->setColor([](const Theme &t) { return t.colors.onSurfaceVariant; });
        TextStyle valueStyle = theme.bodyMedium;
        valueStyle.weight = QFont::DemiBold;
        TextBlock *value = memberPageBlock(row.value, valueStyle);
        value->setObjectName(u"fieldValue"_s);
        value->setAlignment(Qt::AlignTrailing | Qt::AlignTop);
        line->addWidget(label, 2);
        line->addWidget(value, 3);
        column->addLayout(line);
    }
    return holder;
}

QWidget *memberPageTitleRow(const QString &icon, const QString &title)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    line->addWidget(new IconView(icon, 22, [](const Theme &t) { return t.colors.primary; }));
    TextBlock *heading = memberPageBlock(title, currentTheme().titleMedium);
    heading->setObjectName(u"cardTitle"_s);
    line->addWidget(heading, 1);
    return row;
}

// A coroutine, so its parameters are values: references could dangle once the caller has returned
// and the task is still suspended. The ratio is passed in because it comes from a widget and must
// be read on the GUI thread before the work starts.
QCoro::Task<QList<QImage>> memberPageLoadPhotos(QPointer<PortalClient> client, QString id, qreal ratio)
{
    // The exception does not leave at the call; the task stores it and rethrows it where it is
    // awaited. The client is tested once because it is not used again after the read below.
    if (!client)
        throw std::runtime_error("no client");
    QueryItems query;
    query.append({u"id"_s, id});
    const QJsonValue reply = co_await client->read(corporate::members::endpoints::assetPhotos, query);
    // Base64 and pixels are read on the decoder's pool, each photo to the box it is drawn in.
    const PhotoBox box{QSizeF(memberPagePhotoBox), ratio, PhotoFit::Contain};
    // The lambda copies the reply and the box, so the worker thread touches no local of this
    // coroutine. The result is QImage, which, unlike QPixmap, may be handled outside the GUI
    // thread.
    QFuture<QList<QImage>> decoding
        = QtConcurrent::run(photoDecoderPool(), [reply, box] { return decodeMemberPhotos(reply, box); });
    QList<QImage> photos = co_await decoding;
    co_return photos;
}

// Shows the photos in list order. A null image gets a text notice in its place, so one unreadable
// photo neither hides the others nor shifts them. An empty list gives an empty holder.
QWidget *memberPagePhotoColumn(const QList<QImage> &photos)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (const QImage &photo : photos) {
        if (photo.isNull()) {
            TextBlock *broken = memberPageBlock(u"تصویر قابل نمایش نیست."_s, currentTheme().bodyMedium);
            broken->setObjectName(u"brokenPhoto"_s);
            column->addWidget(broken);
        } else {
            auto *view = new FittedPhoto(photo, memberPagePhotoBox.height());
            view->setObjectName(u"memberPhoto"_s);
            column->addWidget(view);
        }
    }
    return holder;
}

// "تصاویر اموال": collapsed at first; expanding loads the photos, collapsing drops them, so a
// new expansion loads them again.
class MemberPageAssetPhotos : public QWidget
{
public:
    MemberPageAssetPhotos(PortalClient *client, QString id, QWidget *parent = nullptr)
        : QWidget(parent), m_client(client), m_id(std::move(id))
    {
        setObjectName(u"assetPhotos"_s);
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_toggle = new TextButton(u"تصاویر اموال"_s);
        m_toggle->setObjectName(u"assetPhotosToggle"_s);
        m_toggle->setIconName(u"round/expand_more"_s);
        m_column->addWidget(m_toggle);
        // Whether m_section exists is the expanded state itself; there is no separate flag to keep
        // in step with it.
        connect(m_toggle, &QAbstractButton::clicked, this, [this] { setExpanded(!m_section); });
    }

    // Switches between no section and a freshly created one. Repeating a call with the same value
    // does no harm: collapsing twice deletes null, and expanding twice stops at the early return.
    void setExpanded(bool expanded)
    {
        if (!expanded) {
            // Immediate deletion works here because the click comes from m_toggle, which lies
            // outside the section. A control inside the section would need a deferred call, or it
            // would be destroyed during its own signal.
            delete m_section;
            m_section = nullptr;
            m_toggle->setIconName(u"round/expand_more"_s);
            return;
        }
        // Without this return a second expansion would add another section below the first and
        // lose the pointer to the first one.
        if (m_section)
            return;
        m_toggle->setIconName(u"round/expand_less"_s);
        // Local copies let the loader capture values instead of `this`, so a load still running
        // does not reach into this widget after it is gone.
        QPointer<PortalClient> client = m_client;
        const QString id = m_id;
        // Read at each expansion, so photos are decoded for the screen the widget is on at that
        // moment.
        const qreal ratio = devicePixelRatioF();
        m_section = new DataSection(DataSection::Options<QList<QImage>>{
            .loader = [client, id, ratio] { return memberPageLoadPhotos(client, id, ratio); },
            .builder = [](const QList<QImage> &photos) { return memberPagePhotoColumn(photos); },
        });
        m_column->addWidget(m_section);
    }

private:
    QPointer<PortalClient> m_client;
    QString m_id;
    QVBoxLayout *m_column;
    TextButton *m_toggle;
    QPointer<DataSection> m_section;
};

// Fetches one record by id: kind 3 from the election endpoint, other kinds from the report
// endpoint. A reply that is not an object becomes an empty object, which CorporateDetail shows
// under its default heading.
QCoro::Task<QJsonObject> memberPageLoadDetail(QPointer<PortalClient> client, int kind, QString id)
{
    if (!client)
        throw std::runtime_error("no client");
    namespace endpoints = corporate::members::endpoints;
    const Endpoint &detail = kind == 3 ? endpoints::electionDetail : endpoints::reportDetail;
    QueryItems query;
    query.append({u"id"_s, id});
    const QJsonValue reply = co_await client->read(detail, query);
    co_return reply.toObject();
}

// Pushes the detail page on the navigator found from `from`; without a navigator the press does
// nothing. The title comes from the list record already at hand, so it is there before the detail
// has loaded.
void memberPageOpenDetail(QWidget *from, PortalClient *client, int kind, const QJsonObject &record)
{
    PageNavigator *navigator = PageNavigator::of(from);
    if (!navigator)
        return;
    QPointer<PortalClient> guarded = client;
    const QString id = jsonTextForm(record.value(u"id"_s));
    auto *title = new ScrollingTitle(shownDigits(memberPageText(record.value(u"title"_s))));
    // The body is a callback run by the page's boundary, not built here. It captures the guarded
    // client, kind and id by value because the card that was pressed may no longer exist when it
    // runs.
    navigator->push(memberAreaPage(client, title, [guarded, kind, id] {
        auto *holder = new QWidget;
        auto *column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new DataSection(DataSection::Options<QJsonObject>{
            .loader = [guarded, kind, id] { return memberPageLoadDetail(guarded, kind, id); },
            .builder = [](const QJsonObject &detail) { return new CorporateDetail(detail); },
        }));
        column->addStretch(1);
        return memberScrollArea(holder, 20);
    }));
}

// One published record: heading, rows, people, and the detail button or the photos.
QWidget *memberPageRecordCard(PortalClient *client, int kind, const QJsonObject &record)
{
    // The parts that depend on the kind come last: kinds 3 and 15 get a detail button, kind 18 may
    // get photos, and the rest end after the people.
    auto *card = new CardSurface;
    card->setObjectName(u"recordCard"_s);
    const Theme &theme = currentTheme();
    TextBlock *heading = memberPageBlock(shownDigits(memberRecordHeading(record)), theme.titleMedium);
    heading->setObjectName(u"cardTitle"_s);
    card->column()->addWidget(heading);
    card->column()->addWidget(memberPageFieldRows(recordFields(record)));
    for (const QJsonObject &person : memberPageObjects(record.value(u"people"_s))) {
        auto *tile = new QWidget;
        tile->setObjectName(u"personTile"_s);
        auto *line = new QHBoxLayout(tile);
        line->setContentsMargins(0, 4, 0, 4);
        line->addWidget(new IconView(u"round/person"_s, 22, [](const Theme &t) { return t.colors.primary; }));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(memberPageBlock(memberPageText(person.value(u"name"_s)), theme.bodyMedium));
        const QJsonValue votes = person.value(u"voteCount"_s);
        const QJsonValue weight = person.value(u"weightedVotes"_s);
        // One present value is enough for the line, and the other then shows as a dash: 12 votes
        // without a weight reads as 12 followed by "—". A null counts as present here, so two
        // nulls give a line with two dashes.
        if (!votes.isUndefined() || !weight.isUndefined()) {
            TextBlock *subtitle
                = memberPageBlock(u"آرا: "_s + memberPageCountText(votes) + u"  •  وزن آرا: "_s + memberPageCountText(weight), theme.bodySmall);
            subtitle->setObjectName(u"personVotes"_s);
            texts->addWidget(subtitle);
        }
        line->addLayout(texts, 1);
        card->column()->addWidget(tile);
    }
    if (kind == 15 || kind == 3) {
        auto *open = new FilledButton(u"مشاهدهٔ جزئیات"_s);
        open->setObjectName(u"openDetail"_s);
        open->setIconName(u"round/open_in_new"_s);
        QPointer<PortalClient> guarded = client;
        // The card is the context object, so the connection ends with it. The record is captured
        // by value because the reference passed in need not outlive this call.
        QObject::connect(open, &QAbstractButton::clicked, card, [card, guarded, kind, record] {
            memberPageOpenDetail(card, guarded, kind, record);
        });
        card->column()->addWidget(open);
    }
    // Compares with the JSON boolean itself: a missing field, the text "true" or the number 1 does
    // not bring up the photo button.
    if (kind == 18 && record.value(u"hasImages"_s) == QJsonValue(true))
        card->column()->addWidget(new MemberPageAssetPhotos(client, jsonTextForm(record.value(u"id"_s))));
    return card;
}

// The page around a member body: the bar over a boundary for shareholders that keeps its
// content across a renewal of the same owner's session.
template<typename Title>
QWidget *memberPageShell(PortalClient *client, Title title, std::function<QWidget *()> body)
{
    // A template so that a title given as a widget and one given as text each reach the matching
    // pageFrame overload, while both kinds of page get the same boundary settings.
    auto *page = new QWidget;
    page->setObjectName(u"memberAreaPage"_s);
    auto *boundary = new AccountBoundary(client, std::move(body), true);
    boundary->setKeepsContentForOwner(true);
    PortalPageChrome::pageFrame(page, title, boundary);
    return page;
}

} // namespace

// Wraps content in a page scroll area with `margin` on the top and sides; the bottom is whatever
// bottomPadding gives for this scroll area. The scroll area takes ownership of the inner widget,
// and with it the content.
QScrollArea *memberScrollArea(QWidget *content, int margin)
{
    auto *scroll = PortalPageChrome::pageScroll();
    auto *inner = new QWidget;
    inner->setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(inner);
    column->addWidget(content);
    // The raw pointers captured here stay valid as long as the scroll area lives, since it owns
    // the inner widget that owns the column.
    const auto margins = [scroll, column, margin] {
        column->setContentsMargins(margin, margin, margin, PortalPageChrome::bottomPadding(scroll));
    };
    // Applied once right away so the first layout already has its margins; the same function then
    // goes to watch for later updates.
    margins();
    PortalPageChrome::watch(scroll, margins);
    scroll->setWidget(inner);
    return scroll;
}

// Takes a ready-made title widget, such as the scrolling title of a detail page; the overload
// below takes plain text.
QWidget *memberAreaPage(PortalClient *client, QWidget *title, std::function<QWidget *()> body)
{
    return memberPageShell(client, title, std::move(body));
}

QWidget *memberAreaPage(PortalClient *client, const QString &title, std::function<QWidget *()> body)
{
    return memberPageShell(client, title, std::move(body));
}

// Sets up the fixed frame once: the optional switch, then the section, inside a scroll area. Later
// changes of page or filter replace only what the section shows, so the switch and the scroll area
// stay.
CorporatePage::CorporatePage(PortalClient *client, int kind, QWidget *parent)
    : QWidget(parent), m_client(client), m_kind(kind)
{
    setObjectName(u"corporatePage"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (kind == 2) {
        auto *row = new QHBoxLayout;
        row->addWidget(memberPageBlock(u"فقط مسئولان فعلی"_s, currentTheme().bodyLarge), 1);
        m_switch = new SwitchButton(u"فقط مسئولان فعلی"_s);
        // Set before the signal is connected, so the initial state cannot call setOnlyCurrent
        // while m_section does not exist yet.
        m_switch->setChecked(m_onlyCurrent);
        connect(m_switch, &QAbstractButton::toggled, this, &CorporatePage::setOnlyCurrent);
        row->addWidget(m_switch);
        column->addLayout(row);
    }
    // The loader reads the fields when it runs, not when it is created, so a reload picks up the
    // current page and filter. The key holds the same three values and must list whatever the
    // request depends on; otherwise a change would leave the key equal.
    m_section = new DataSection(DataSection::Options<QJsonObject>{
        .loader = [this] { return load(m_client, m_kind, m_page, m_onlyCurrent); },
        .builder = [this](const QJsonObject &reply) { return build(reply); },
        .key = QVariant(QVariantList{m_kind, m_page, m_onlyCurrent}),
    });
    column->addWidget(m_section);
    column->addStretch(1);
    m_scroll = memberScrollArea(content, 20);
    outer->addWidget(m_scroll);
}

// Ignores numbers below 1 and the page already shown, so pressing the current page number sends no
// request.
void CorporatePage::setPage(int page)
{
    if (page < 1 || page == m_page)
        return;
    m_page = page;
    reload();
}

// Called both by the switch and directly. The field is updated before the switch, since setChecked
// emits toggled and re-enters this method: the nested call finds the value already equal and
// returns, leaving a single reload.
void CorporatePage::setOnlyCurrent(bool onlyCurrent)
{
    if (onlyCurrent == m_onlyCurrent)
        return;
    m_onlyCurrent = onlyCurrent;
    // The filter changes which records are listed, so an old page number, say 4, may not exist in
    // the new list.
    m_page = 1;
    if (m_switch && m_switch->isChecked() != onlyCurrent)
        m_switch->setChecked(onlyCurrent);
    reload();
}

// Callers update the fields first; this only passes them on as a new key. The pagination pointer
// is cleared because the row belongs to the content about to be replaced, and build sets it again.
void CorporatePage::reload()
{
    m_pagination = nullptr;
    m_section->setKey(QVariant(QVariantList{m_kind, m_page, m_onlyCurrent}));
}

// Works on the values given at the call, so a page or filter change during the request does not
// alter a query already under way.
QCoro::Task<QJsonObject> CorporatePage::load(QPointer<PortalClient> client, int kind, int page, bool onlyCurrent)
{
    if (!client)
        throw std::runtime_error("no client");
    namespace endpoints = corporate::members::endpoints;
    QueryItems query{{u"page"_s, QString::number(page)}};
    // Kind 18 has its own endpoint and sends only the page. Other kinds share one endpoint and are
    // told apart by the query: kind 2, page 3 sends page=3, kind=2 and the flag. The flag is sent
    // for them all, though only kind 2 has a switch.
    if (kind != 18) {
        query.append({u"kind"_s, QString::number(kind)});
        query.append({u"onlyCurrent"_s, onlyCurrent ? u"true"_s : u"false"_s});
    }
    const Endpoint &list = kind == 18 ? endpoints::assetsPage : endpoints::recordsPage;
    const QJsonValue reply = co_await client->read(list, query);
    co_return reply.toObject();
}

QWidget *CorporatePage::build(const QJsonObject &reply)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const QList<QJsonObject> items = memberPageObjects(reply.value(u"items"_s));
    // For kind 16 the trend alone is worth showing: a reply with no items but with trend points
    // still gets the media view instead of the empty notice.
    const bool trend = m_kind == 16 && !reply.value(u"mediaTrend"_s).toArray().isEmpty();
    if (items.isEmpty() && !trend) {
        column->addWidget(new PortalNotice(u"round/folder"_s, u"هنوز اطلاعاتی منتشر نشده است"_s,
                                           u"سوابق این بخش پس از انتشار در همین صفحه نمایش داده می‌شوند."_s));
    } else if (m_kind == 16) {
        column->addWidget(new CorporateMedia(reply));
    } else {
        for (const QJsonObject &item : items)
            column->addWidget(memberPageRecordCard(m_client, m_kind, item));
    }
    // Cleared first so it stays null when no page count comes back. The row is added after the
    // empty notice too, so a page without records can still offer a way to other pages.
    m_pagination = nullptr;
    if (const std::optional<int> pages = memberPageCount(m_kind, m_page, reply)) {
        auto *row = new NewsPagination(m_page, *pages);
        // The row goes with the section it belongs to: reload after its signal has returned.
        connect(row, &NewsPagination::pageRequested, this,
                [this](int page) { QMetaObject::invokeMethod(this, [this, page] { setPage(page); }, Qt::QueuedConnection); });
        column->addWidget(row);
        m_pagination = row;
    }
    return holder;
}

// Accepts two shapes of reply: a flat record, or one whose main fields sit in an "election" object
// beside the questions. The cards are collected in display order: summary, questions, payroll,
// months.
CorporateDetail::CorporateDetail(const QJsonObject &detail, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"corporateDetail"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const Theme &theme = currentTheme();
    const QJsonValue election = detail.value(u"election"_s);
    // Only the heading and summary rows use this inner object; questions, payroll and months are
    // read from the outer reply.
    const QJsonObject source = election.isObject() ? election.toObject() : detail;
    const QList<QJsonObject> questions = memberPageObjects(detail.value(u"questions"_s));

    // The source title wins over the title, and this default stays only if neither is a string. An
    // empty string still counts as a title.
    QString heading = u"اطلاعات گزارش"_s;
    if (source.value(u"sourceTitle"_s).isString())
        heading = shownDigits(source.value(u"sourceTitle"_s).toString());
    else if (source.value(u"title"_s).isString())
        heading = shownDigits(source.value(u"title"_s).toString());
    // Merges both levels into one record, with the inner values winning: an outer id 7 and an
    // inner id 3 give 3, while fields found only outside are kept. For a flat record the loop
    // changes nothing.
    QJsonObject overlaid = detail;
    for (auto it = source.constBegin(); it != source.constEnd(); ++it)
        overlaid.insert(it.key(), it.value());
    // Removed because the heading above the rows already uses it when it is text.
    overlaid.remove(u"sourceTitle"_s);
    auto *first = new CardSurface;
    first->column()->addWidget(memberPageTitleRow(questions.isEmpty() ? u"round/description"_s : u"round/how_to_vote"_s, heading));
    first->column()->addWidget(memberPageFieldRows(recordFields(overlaid)));
    column->addWidget(first);
    m_cards.append(first);

    for (qsizetype index = 0; index < questions.size(); ++index) {
        const QJsonObject &question = questions.at(index);
        auto *card = new CardSurface;
        card->setObjectName(u"questionCard"_s);
        card->column()->addWidget(memberPageBlock(u"پرسش "_s + persianDigits(QString::number(index + 1)), theme.labelLarge));
        card->column()->addWidget(memberPageBlock(memberPageText(question.value(u"text"_s)), theme.bodyLarge));
        for (const QJsonObject &option : memberPageObjects(question.value(u"options"_s))) {
            // Only the JSON boolean true marks the user's choice; a missing field leaves the
            // option plain. The object name, the highlight and the check row all follow this one
            // flag.
            const bool chosen = option.value(u"chosenByCurrentUser"_s) == QJsonValue(true);
            auto *box = new CardSurface;
            box->setObjectName(chosen ? u"chosenOption"_s : u"option"_s);
            box->setHighlighted(chosen);
            if (chosen) {
                auto *mark = new QHBoxLayout;
                mark->addWidget(new IconView(u"round/check"_s, 18, [](const Theme &t) { return t.colors.primary; }));
                TextBlock *yours = memberPageBlock(u"انتخاب شما"_s, theme.labelLarge);
                yours->setObjectName(u"yourChoice"_s);
                yours->setColor([](const Theme &t) { return t.colors.primary; });
                mark->addWidget(yours, 1);
                box->column()->addLayout(mark);
            }
            box->column()->addWidget(memberPageBlock(memberPageText(option.value(u"text"_s)), theme.bodyMedium));
            const QJsonValue selections = option.value(u"selections"_s);
            const QJsonValue weight = option.value(u"weightedVotes"_s);
            // Unlike the votes of a person in the list, a missing value is left out, not shown as
            // a dash. Collecting the parts first puts the separator only between two present
            // values: selections alone give no trailing dot, and with neither there is no line.
            QStringList votes;
            if (!selections.isUndefined())
                votes.append(u"آرا: "_s + persianNumber(jsonTextForm(selections)));
            if (!weight.isUndefined())
                votes.append(u"وزن آرا: "_s + persianNumber(jsonTextForm(weight)));
            if (!votes.isEmpty())
                box->column()->addWidget(memberPageBlock(votes.join(u"  •  "_s), theme.bodySmall));
            card->column()->addWidget(box);
        }
        column->addWidget(card);
        m_cards.append(card);
    }

    // Both sections have the same form, an array of records, so one loop serves them. The key also
    // names the card: "payroll" gives "payrollCard". A section without rows gets no card, so its
    // title never stands alone.
    for (const auto &[key, title] : {std::pair{u"payroll"_s, u"حقوق و دستمزد"_s}, std::pair{u"months"_s, u"گزارش ماهانه"_s}}) {
        const QList<QJsonObject> rows = memberPageObjects(detail.value(key));
        if (rows.isEmpty())
            continue;
        auto *card = new CardSurface;
        card->setObjectName(key + u"Card"_s);
        card->column()->addWidget(memberPageBlock(title, theme.titleMedium));
        for (const QJsonObject &row : rows)
            card->column()->addWidget(memberPageFieldRows(recordFields(row)));
        column->addWidget(card);
        m_cards.append(card);
    }
}

} // namespace korvath

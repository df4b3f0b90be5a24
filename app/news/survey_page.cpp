/*
 * Shows the open surveys as a column of tiles and, on a click, pushes a page that loads and
 * displays the chosen survey. Both pages hand a DataSection a loader coroutine and a builder: the
 * loader's JSON goes to the builder, which returns either a notice or the finished content. The
 * list item travels with the click, so the survey page has its id and title before its own request
 * is answered. Client pointers are held as QPointer because a load or a click can come after the
 * client is gone.
 */
#include "news/survey_page.h"

#include "core/kit/data_section.h"
#include "core/kit/focus_mark.h"
#include "core/kit/home_section_heading.h"
#include "core/kit/icon_view.h"
#include "core/kit/request_state.h"
#include "core/text/json_values.h"
#include "core/kit/page_navigator.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/kit/portal_notice.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "news/news_endpoints.h"
#include "news/survey_form.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

const QString pollIcon = u"round/poll"_s;

QScrollArea *scrollingColumn(QWidget *body)
{
    auto *scroll = PortalPageChrome::pageScroll();
    scroll->setWidget(body);
    return scroll;
}

} // namespace

SurveyListPage::SurveyListPage(PortalClient *client, QWidget *parent)
    : QWidget(parent), m_client(client)
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    auto *body = new QWidget;
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(20, 20, 20, PortalPageChrome::bottomPadding(this));
    m_column->setSpacing(0);
    m_column->addWidget(new HomeSectionHeading(u"نظرسنجی‌ها"_s, pollIcon));

    const QPointer<PortalClient> guard(client);
    // The builder runs after an asynchronous load, so it checks the page through a QPointer and
    // returns an empty widget once the page is gone.
    const QPointer<SurveyListPage> self(this);
    m_section = new DataSection(DataSection::Options<QJsonValue>{
        .loader = [guard] { return loadList(guard); },
        .builder = [self](const QJsonValue &list) { return self ? self->present(list) : new QWidget; },
    });
    m_column->addWidget(m_section);
    m_column->addStretch(1);
    page->addWidget(scrollingColumn(body));
}

QCoro::Task<QJsonValue> SurveyListPage::loadList(QPointer<PortalClient> client)
{
    // Thrown inside a coroutine, this failure is kept in the task and surfaces where the task is
    // awaited, not at the loader call.
    if (!client)
        throw PortalFailure(RequestState::generalFailureText());
    const QueryItems query{{u"platform"_s, u"2"_s}};
    const QJsonValue list = co_await client->read(news::endpoints::surveys, query);
    co_return list;
}

QWidget *SurveyListPage::present(const QJsonValue &list)
{
    QList<QJsonObject> items;
    // A reply that is not an array converts to an empty one and ends in the notice below. Elements
    // that are not objects are dropped, so two objects and a number give two tiles.
    for (const QJsonValue &item : list.toArray()) {
        if (item.isObject())
            items.append(item.toObject());
    }
    if (items.isEmpty())
        return new PortalNotice(pollIcon, u"نظرسنجی فعالی وجود ندارد"_s);
    auto *tiles = new QWidget;
    auto *column = new QVBoxLayout(tiles);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    for (const QJsonObject &item : std::as_const(items)) {
        auto *tile = new SurveyTile(item);
        column->addWidget(tile);
        // The item is captured by copy because the local list ends with this method while the tile
        // lives on.
        connect(tile, &QAbstractButton::clicked, this, [this, item] { open(item); });
    }
    return tiles;
}

QList<SurveyTile *> SurveyListPage::tiles() const
{
    // The search is recursive, since the tiles sit inside the container that present() builds.
    // With the notice shown there is nothing to find.
    return m_section->findChildren<SurveyTile *>();
}

void SurveyListPage::open(const QJsonObject &item)
{
    PageNavigator *navigator = PageNavigator::of(this);
    if (!navigator)
        return;
    // An id whose text form is 7 gives the route survey/7.
    navigator->push(new SurveyPage(m_client, item), u"survey/"_s + jsonTextForm(item.value(u"id"_s)));
}

// The item is moved into m_item first, so both text blocks read m_item and not the emptied
// parameter. This relies on m_item being declared before them.
SurveyTile::SurveyTile(QJsonObject item, QWidget *parent)
    : CardButton(parent), m_item(std::move(item)), m_title(new TextBlock(jsonTextForm(m_item.value(u"title"_s)), this)),
      m_subtitle(new TextBlock(subtitleFor(m_item), this))
{
    setRadius(14);
    setLayer({.hovered = 0.05f, .pressed = 0.1f, .focusAsPressed = true, .overBorder = true});
    // The focus ring keeps the kit's usual corners.
    setFocusMarkShape(this, 12);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(m_title->text());
    setAccessibleDescription(m_subtitle->text());
    // The labels let the mouse through, so a press on the text lands on the tile itself.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);

    TextStyle titleStyle = currentTheme().titleMedium;
    titleStyle.weight = QFont::Bold;
    m_title->setTextStyle(titleStyle);
    m_subtitle->setTextStyle(currentTheme().bodyMedium);
    m_subtitle->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    // A hidden label takes no room in the layout, which leaves the title alone in the row.
    m_subtitle->setVisible(!m_subtitle->text().isEmpty());

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    auto *chevron = new IconView(u"round/chevron_left"_s, 24, [](const Theme &theme) { return theme.colors.onSurfaceVariant; }, this);
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(chevron, 0, Qt::AlignVCenter);
}

QString SurveyTile::subtitleFor(const QJsonObject &item)
{
    // Just the JSON boolean true counts; a missing field, 1 or the string "true" does not. The
    // shareholder note wins when both flags are set, and the description shows when neither is.
    if (item.value(u"shareholdersOnly"_s) == QJsonValue(true))
        return u"ویژهٔ سهامداران"_s;
    if (item.value(u"requireLogin"_s) == QJsonValue(true))
        return u"ویژهٔ کاربران واردشده"_s;
    return jsonTextForm(item.value(u"description"_s));
}

QString SurveyTile::subtitle() const
{
    return m_subtitle->text();
}

QSize SurveyTile::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QSize(200, 64);
}

SurveyPage::SurveyPage(PortalClient *client, QJsonObject item, QWidget *parent) : QWidget(parent)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 20, 20, PortalPageChrome::bottomPadding(this));
    const QPointer<PortalClient> guard(client);
    const QString id = jsonTextForm(item.value(u"id"_s));
    m_section = new DataSection(DataSection::Options<QJsonValue>{
        .loader = [guard, id] { return loadSurvey(guard, id); },
        .builder = [guard](const QJsonValue &survey) -> QWidget * {
            // Any reply other than an object, null included, becomes a notice, because SurveyForm
            // is built from an object.
            if (!survey.isObject())
                return new PortalNotice(pollIcon, u"این نظرسنجی در دسترس نیست"_s);
            return new SurveyForm(guard, survey.toObject());
        },
    });
    column->addWidget(m_section);
    column->addStretch(1);
    // The bar title comes from the list item, so it does not wait for the survey to load.
    PortalPageChrome::pageFrame(this, jsonTextForm(item.value(u"title"_s)), scrollingColumn(body), {.patternedBar = false});
}

SurveyForm *SurveyPage::form() const
{
    // The section may hold nothing yet or the notice; the cast turns the notice into null as well.
    return m_section->current() ? qobject_cast<SurveyForm *>(m_section->current()) : nullptr;
}

QCoro::Task<QJsonValue> SurveyPage::loadSurvey(QPointer<PortalClient> client, QString id)
{
    if (!client)
        throw PortalFailure(RequestState::generalFailureText());
    const QueryItems query{{u"id"_s, id}, {u"platform"_s, u"2"_s}};
    const QJsonValue survey = co_await client->read(news::endpoints::survey, query);
    co_return survey;
}

} // namespace korvath

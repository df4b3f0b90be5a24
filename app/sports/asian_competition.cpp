/*
 * Shows one competition's stages in a disclosure and redraws them from the reply it has kept. The
 * first opening creates a DataSection: its loader sends the league id, and its builder stores the
 * reply in m_reply and then calls build(). The stage choice, the match list and the image export
 * all find their stage through shownStage(), which reads m_reply, so the reply has to be stored
 * before anything is built. chooseStage() and toggleAll() change the state and end in refresh(),
 * which gives the loaded section a new builder.
 */
#include "sports/asian_competition.h"

#include "core/kit/data_section.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/portal_client.h"
#include "core/text/json_values.h"
#include "sports/asian_path.h"
#include "sports/club_schedule_row.h"
#include "sports/fixture_record.h"
#include "sports/sports_controls.h"
#include "sports/sports_endpoints.h"
#include "sports/sports_export.h"
#include "sports/sports_requests.h"

#include <QJsonArray>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

TextBlock *asianText(const QString &text, qreal size, ThemeColor color)
{
    auto *block = new TextBlock(text);
    TextStyle style = currentTheme().bodyMedium;
    style.size = size;
    style.lineHeight = 1.8;
    block->setTextStyle(style);
    block->setColor(std::move(color));
    return block;
}

// The name is also the key kept in m_chosen, so chooseStage() and shownStage() must both derive it
// here for a choice to be found again.
QString asianStageName(const QJsonObject &stage)
{
    return jsonTextForm(stage.value(u"name"_s));
}

} // namespace

AsianCompetitionPanel::AsianCompetitionPanel(PortalClient *client, qint64 leagueId, QWidget *parent)
    : QWidget(parent), m_client(client), m_leagueId(leagueId)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The loader captures this pointer and the request body by value and reads nothing from the
    // panel. The pointer turns null if the client is destroyed first.
    const QPointer<PortalClient> guard(client);
    // The disclosure builds its body, and so starts the load, only when first opened.
    m_disclosure = new SportsDisclosure(u"مراحل رقابت آسیایی"_s, u"round/account_tree"_s, false, [this] { toggle(); }, [this, guard] {
        DataSection::Options<QJsonValue> options;
        const QJsonObject body{{u"leagueId"_s, m_leagueId}};
        options.loader = [guard, body] { return sportsRead(guard, sports::endpoints::asianCompetitionPath, body); };
        // The reply is stored before build() runs because build() calls shownStage(), which reads
        // m_reply and not the argument.
        options.builder = [this](const QJsonValue &reply) {
            m_reply = reply;
            return build(reply);
        };
        m_section = new DataSection(std::move(options));
        m_section->setObjectName(u"asian-section"_s);
        return static_cast<QWidget *>(m_section.data());
    });
    m_disclosure->setObjectName(u"asian-disclosure"_s);
    column->addWidget(m_disclosure);
}

DataSection *AsianCompetitionPanel::section() const
{
    return m_section;
}

// The panel owns the open state and pushes it to the disclosure, whose own callback leads back
// here, so a tap and a call from code take the same path.
void AsianCompetitionPanel::toggle()
{
    m_expanded = !m_expanded;
    m_disclosure->setExpanded(m_expanded);
}

void AsianCompetitionPanel::refresh()
{
    // In any other phase nothing is redrawn. m_chosen and m_all keep their new values, and the
    // builder set in the constructor reads them when the reply arrives.
    if (m_section && m_section->phase() == DataSection::Phase::Loaded)
        m_section->setBuilder<QJsonValue>([this](const QJsonValue &reply) {
            m_reply = reply;
            return build(reply);
        });
}

// The index counts through asianStages() of the stored reply, the same list that supplied the
// picker's labels. Without a reply that list is empty, so every index is refused. The choice is
// kept as a name, not an index, so it still holds if a later reply orders its stages differently.
// A new stage starts with its short list.
void AsianCompetitionPanel::chooseStage(int index)
{
    const QList<QJsonObject> stages = asianStages(m_reply.value_or(QJsonValue()));
    if (index < 0 || index >= stages.size())
        return;
    m_chosen = asianStageName(stages.at(index));
    m_all = false;
    refresh();
}

void AsianCompetitionPanel::toggleAll()
{
    m_all = !m_all;
    refresh();
}

// Falls back to the first stage when nothing was chosen or when the chosen name is not in the
// reply. The result is empty only if the reply has no stages.
std::optional<QJsonObject> AsianCompetitionPanel::shownStage() const
{
    const QList<QJsonObject> stages = asianStages(m_reply.value_or(QJsonValue()));
    if (stages.isEmpty())
        return std::nullopt;
    if (m_chosen) {
        for (const QJsonObject &stage : stages) {
            if (asianStageName(stage) == *m_chosen)
                return stage;
        }
    }
    return stages.first();
}

// Applies the same stage and the same short or full rule as build(), so the two must change
// together.
QList<QJsonObject> AsianCompetitionPanel::listedMatches() const
{
    const std::optional<QJsonObject> stage = shownStage();
    if (!stage)
        return {};
    const QList<QJsonObject> matches = asianStageMatches(*stage);
    return m_all ? matches : asianShortMatches(matches);
}

QWidget *AsianCompetitionPanel::build(const QJsonValue &reply)
{
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    const QList<QJsonObject> stages = asianStages(reply);
    if (stages.isEmpty()) {
        auto *none = asianText(u"مرحله‌ای برای این رقابت منتشر نشده است."_s, 13, [](const Theme &t) { return t.colors.onSurfaceVariant; });
        none->setObjectName(u"asian-no-stages"_s);
        column->addWidget(none);
        return view;
    }
    // The optional has a value here: stages is not empty, and both builders put this same reply in
    // m_reply before calling build().
    const QJsonObject stage = *shownStage();
    QStringList labels;
    int selected = 0;
    for (int i = 0; i < stages.size(); ++i) {
        labels.append(asianStageName(stages.at(i)));
        if (stages.at(i) == stage && selected == 0)
            selected = i;
    }
    auto *picker = new SportsStagePicker(labels, selected, [this](int index) { chooseStage(index); });
    picker->setObjectName(u"asian-stages"_s);
    column->addWidget(picker);
    column->addSpacing(12);
    // An incomplete reply only adds this note; the stages that did arrive are still shown below
    // it.
    if (sportsTrue(reply.toObject().value(u"incomplete"_s))) {
        auto *note = asianText(u"دریافت بعضی مراحل کامل نشد."_s, 12, fixedColor(QColor(0xFF8A5A00)));
        note->setObjectName(u"asian-incomplete"_s);
        column->addWidget(note);
    }
    const QList<QJsonObject> matches = asianStageMatches(stage);
    if (matches.isEmpty()) {
        auto *none = asianText(u"برنامهٔ مسابقات این مرحله هنوز اعلام نشده است."_s, 13, [](const Theme &t) { return t.colors.onSurfaceVariant; });
        none->setAlignment(Qt::AlignCenter);
        none->setObjectName(u"asian-no-matches"_s);
        column->addSpacing(24);
        column->addWidget(none);
        column->addSpacing(24);
    }
    // With ten matches of which the seventh is the club's, the short list has five rows: the first
    // four and that one.
    const QList<QJsonObject> listed = m_all ? matches : asianShortMatches(matches);
    for (int i = 0; i < listed.size(); ++i) {
        if (i > 0)
            column->addSpacing(10);
        // No action is passed, so these rows cannot be tapped.
        column->addWidget(new ClubScheduleRow(asianRowMatch(listed.at(i))));
    }
    QList<QWidget *> actions;
    // The button is needed when matches are hidden, and also while all are shown, to offer the way
    // back. A stage of four matches in short form hides nothing and gets no button.
    if (listed.size() < matches.size() || m_all) {
        auto *toggleList = new SportsActionButton([this] { toggleAll(); }, m_all ? u"round/unfold_less"_s : u"round/unfold_more"_s,
                                                  m_all ? u"خلاصهٔ مرحله"_s : u"همهٔ بازی‌های مرحله"_s);
        toggleList->setObjectName(u"asian-toggle"_s);
        actions.append(toggleList);
    }
    if (!matches.isEmpty()) {
        auto *image = new SportsActionButton([this] { exportStage(); }, u"round/image"_s, u"دریافت تصویر مرحله"_s);
        image->setObjectName(u"asian-image"_s);
        actions.append(image);
    }
    if (!actions.isEmpty()) {
        column->addSpacing(12);
        column->addWidget(new SportsActionGroup(actions));
    }
    return view;
}

// The image takes every match from asianStageMatches(), even while the panel shows the short list.
// It builds rows of its own, so the rows on screen are not touched.
void AsianCompetitionPanel::exportStage()
{
    const std::optional<QJsonObject> stage = shownStage();
    if (!stage)
        return;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (const QJsonObject &match : asianStageMatches(*stage))
        column->addWidget(new ClubScheduleRow(asianRowMatch(match)));
    openSportsImage(this, content, u"korvath-stage-"_s + QString::number(m_leagueId) + u".png"_s, asianStageName(*stage));
}

} // namespace korvath

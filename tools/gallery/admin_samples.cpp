// Samples of the administration kit: fact rows, surfaces, headings, panels, record headers,
// action groups, and a secured page in each of its states.
#include "gallery_book.h"

#include "admin_console/action_button_group.h"
#include "admin_console/admin_date_field.h"
#include "admin_console/admin_fact.h"
#include "admin_console/collapsible_section.h"
#include "admin_console/console_page.h"
#include "admin_console/record_card_header.h"
#include "admin_console/section_heading.h"
#include "core/kit/card_surface.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/text_block.h"

#include <QJsonValue>

namespace korvath::gallery {

namespace {

using namespace Qt::StringLiterals;

struct SampleState
{
    bool denied = false;
    bool loading = false;
    bool busy = false;
    std::optional<QString> error;
    std::optional<QString> notice;
};

// A secured page without a client, shown as if allowed (or not), in a fixed state.
class GalleryStatePage : public ConsolePage
{
public:
    explicit GalleryStatePage(SampleState state) : ConsolePage(nullptr, u"مدیریت اسلایدر"_s), m_state(std::move(state))
    {
        setRetry([] {});
        start();
    }

    qint64 permission() const override { return 1030; }
    bool allowed() override { return !m_state.denied; }

protected:
    void load() override
    {
        setLoading(m_state.loading);
        setBusy(m_state.busy);
        setError(m_state.error);
        setNotice(m_state.notice);
        rebuild();
    }

    QWidget *createBody() override
    {
        return column({new AdminFact(u"عنوان"_s, u"تمرین امروز تیم در ورزشگاه"_s), new AdminFact(u"شناسه"_s, u"۱۱"_s, true)});
    }

private:
    SampleState m_state;
};

void addPageState(GalleryBook &book, const QString &name, SampleState state)
{
    book.add(u"Secured page"_s, name, [state] { return new GalleryStatePage(state); }, QSize(460, 520));
}

} // namespace

void addAdminSamples(GalleryBook &book)
{
    book.add(u"Administration"_s, u"Fact rows"_s, [] {
        return column({new AdminFact(u"عنوان"_s, u"بلیت‌فروشی دیدار خانگی آغاز شد"_s),
                       replyFact(u"شناسه"_s, QJsonValue(4012), true),
                       replyFact(u"توضیح"_s, QJsonValue()),
                       new AdminFact(u"نشانی"_s, u"https://www.korvath.example/tickets/home-match-19"_s, true)});
    });
    book.add(u"Administration"_s, u"Narrow fact row"_s, [] { return new AdminFact(u"عنوان"_s, u"کوتاه"_s); }, QSize(280, 0));
    book.add(u"Administration"_s, u"Surface and heading"_s, [] {
        auto *surface = new CardSurface;
        surface->column()->addWidget(new RecordCardHeader(u"مینا کاظمی"_s, u"round/person"_s, u"mina.kazemi"_s, true));
        surface->column()->addWidget(new AdminFact(u"نقش"_s, u"دبیر خبر"_s));
        return column({new SectionHeading(u"مشخصات حساب"_s), surface,
                       new RecordCardHeader(u"حساب بسته‌شده"_s, u"round/person"_s, std::nullopt, false, 1)});
    });
    book.add(u"Administration"_s, u"Expansion"_s, [] {
        auto *title = new TextBlock(u"تنظیمات پیشرفته"_s);
        return column({new CollapsibleSection(title, {new AdminFact(u"حداکثر"_s, u"۲۰"_s, true)}, true),
                       new CollapsibleSection(new TextBlock(u"بسته"_s), {new TextBlock(u"پنهان"_s)}, false)});
    });
    book.add(u"Administration"_s, u"Date field"_s, [] { return new AdminDateField(u"تاریخ آغاز"_s); });
    book.add(u"Administration"_s, u"Actions"_s, [] {
        auto *disabled = new TonalButton(u"حذف"_s);
        disabled->setEnabled(false);
        return column({new ActionButtonGroup({new FilledButton(u"ویرایش"_s), new TonalButton(u"غیرفعال‌سازی"_s)}, false),
                       new ActionButtonGroup({new FilledButton(u"ویرایش"_s), new TonalButton(u"نشست‌ها"_s), disabled}, true)});
    });
    addPageState(book, u"First load"_s, {.loading = true});
    addPageState(book, u"Loaded"_s, {});
    addPageState(book, u"Busy"_s, {.busy = true});
    addPageState(book, u"Failed"_s, {.error = ConsolePage::uncertainMessage()});
    addPageState(book, u"Done"_s, {.notice = u"تغییرات ذخیره شد."_s});
    addPageState(book, u"Not allowed"_s, {.denied = true});
}

} // namespace korvath::gallery

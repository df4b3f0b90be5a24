// Samples of loaders, branded loading, the account boundary, fields and artwork.
#include "gallery_book.h"

#include "core/kit/account_boundary.h"
#include "core/kit/app_loading_host.h"
#include "core/kit/biometric_entry.h"
#include "core/kit/brand_busy_indicator.h"
#include "core/kit/branded_loading.h"
#include "core/kit/busy_button_label.h"
#include "core/state/clock.h"
#include "core/kit/data_section.h"
#include "core/kit/heartbeat_logo.h"
#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/loading_feedback.h"
#include "core/kit/loading_signal.h"
#include "core/kit/network_artwork.h"
#include "core/channel/next_signal.h"
#include "core/kit/otp_code_field.h"
#include "core/kit/page_loading_gate.h"
#include "core/net/portal_failure.h"
#include "core/kit/request_state.h"
#include "core/kit/selection_option.h"
#include "core/kit/solar_date_field.h"
#include "core/kit/text_block.h"
#include "core/kit/transient_session_banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace korvath::gallery {

namespace {

using namespace Qt::StringLiterals;

// Registers samples that need a controlled moment in time, such as a section still loading, just
// failed or retried, beside static ones for branding, accounts, fields and artwork. The section
// samples get their timing from small coroutines that wait, then return text or throw, and
// DataSection runs them as its loader and hands a result to its builder. Delays in the coroutines
// and the last number given to the book belong together, so a change to one calls for a look at
// the other. addLoaderSamples is the entry point and calls one helper per group.
QWidget *text(const QString &content)
{
    auto *block = new TextBlock(content);
    block->setTextStyle(currentTheme().bodyMedium);
    return block;
}

// A load that never ends: it waits for a signal of an object that never sends it (and gives up
// when the object goes with its section).
QCoro::Task<QString> never(QPointer<QObject> gate)
{
    // Nothing here sets an object name on the gate, so this signal is not emitted. The QPointer
    // parameter is held by value in the coroutine frame and does not keep the gate alive.
    NextSignal wake(gate.data(), &QObject::objectNameChanged);
    co_await wake;
    // Reached once the wait ends. A task for a QString has to finish with a value or an exception,
    // and there is no text to return.
    throw std::runtime_error("gone");
}

// The message is taken by value so that it lives in the coroutine frame; a reference to the
// caller's temporary would dangle after the delay.
QCoro::Task<QString> failing(QString message)
{
    co_await delay(std::chrono::milliseconds(400));
    throw PortalFailure(message);
}

// Takes its text by value for the same reason as failing, since the caller's temporary is gone
// long before the 1500 ms are over.
QCoro::Task<QString> succeeding(QString data)
{
    co_await delay(std::chrono::milliseconds(1500));
    co_return data;
}

// Throws a plain standard exception where failing throws a PortalFailure, so a section can be seen
// handling both kinds of error.
QCoro::Task<QString> brokenConnection()
{
    co_await delay(std::chrono::milliseconds(300));
    throw std::runtime_error("connection reset");
}

// The builder shared by the DataSection samples. With a stalled section it is not reached, because
// that load yields no text.
QWidget *built(const QString &data)
{
    return text(data);
}

// The gate must exist before the section because the loader captures it, so it starts without a
// parent. The placeholder is optional; the default is an empty function.
DataSection *stalledSection(DataSection::Placeholder placeholder = {})
{
    auto *gate = new QObject;
    auto *section = new DataSection(DataSection::Options<QString>{
        .loader = [gate] { return never(gate); },
        .builder = built,
        .placeholder = std::move(placeholder),
    });
    // Ties the gate's lifetime to the section. Destroying the section destroys the gate, which
    // ends the wait in never; without a parent the gate would leak and the coroutine would stay
    // suspended.
    gate->setParent(section);
    return section;
}

void addSectionSamples(GalleryBook &book)
{
    const QString section = u"Section loaders"_s;
    book.add(section, u"DataSection loading"_s, [] { return stalledSection(); });
    book.add(section, u"DataSection with placeholder"_s, [] {
        return stalledSection([] { return text(u"در حال آماده‌سازی فهرست…"_s); });
    });
    const QSize sized(420, 0);
    // The load fails after 400 ms and 700 is passed as the last argument, so the failure comes
    // first.
    book.add(section, u"DataSection portal failure"_s, [] {
        return new DataSection(DataSection::Options<QString>{
            .loader = [] { return failing(u"این خبر پیدا نشد."_s); },
            .builder = built,
        });
    }, sized, 700);
    book.add(section, u"DataSection connection failure, retry succeeds"_s, [] {
        // A shared counter, because copies of the loader must count together and a lambda cannot
        // change an int captured by value unless it is mutable. It is created per factory call, so
        // every newly built section starts with a failure.
        auto attempts = std::make_shared<int>(0);
        return new DataSection(DataSection::Options<QString>{
            .loader =
                [attempts] {
                    // The first load raises the counter to 1 and gets the broken connection; a
                    // retry raises it to 2 and gets the text, as does any later one.
                    return ++*attempts == 1 ? brokenConnection() : succeeding(u"دریافت شد: سه خبر تازه"_s);
                },
            .builder = built,
        });
    }, sized, 600);
    // The first load fails at about 400 ms and the retry at about 800 ms. The 500 passed below
    // lies between them, while the section is waiting again.
    book.add(section, u"DataSection retrying after a failure"_s, [] {
        auto *section = new DataSection(DataSection::Options<QString>{
            .loader = [] { return failing(u"این خبر پیدا نشد."_s); },
            .builder = built,
        });
        // The retry shows the waiting form in place of the failure view.
        QObject::connect(section, &DataSection::phaseChanged, section, [section](DataSection::Phase phase) {
            // An unset dynamic property reads as false, so only the first failure passes. Without
            // this flag every failed retry would start another one, endlessly.
            if (phase == DataSection::Phase::Failed && !section->property("retried").toBool()) {
                section->setProperty("retried", true);
                // The zero timer postpones the retry until the phaseChanged emission has returned,
                // so the section is not restarted from inside its own signal. With the section as
                // context, the call is dropped if the section is destroyed first.
                QTimer::singleShot(0, section, [section] { section->retry(); });
            }
        });
        return section;
    }, sized, 500);
    book.add(section, u"DataSection loaded"_s, [] {
        return new DataSection(DataSection::Options<QString>{
            .loader = [] { return succeeding(u"آخرین خبرهای باشگاه"_s); },
            .builder = built,
        });
    }, sized, 1700);
    book.add(section, u"RequestState loading, expanded"_s, [] { return RequestState::waiting(true); });
    // A null exception pointer means there is no error to describe, so the view has to manage
    // without a message.
    book.add(section, u"RequestState failure without error"_s, [] { return RequestState::failed(nullptr, [] {}); });
    book.add(section, u"RequestState failure, hostile text"_s, [] {
        // make_exception_ptr wraps the failure without throwing it and keeps its type. The text
        // combines markup with 3000 equal letters that offer no space to wrap at.
        return RequestState::failed(
            std::make_exception_ptr(PortalFailure(u"<b>خطا</b> "_s + QString(3000, u'ب'))), [] {});
    });
}

void addBrandedSamples(GalleryBook &book)
{
    const QString section = u"Branded loading"_s;
    book.add(section, u"BrandedLoadingView"_s, [] { return new BrandedLoadingView(u"در حال آماده‌سازی کوروات…"_s); },
             QSize(420, 420));
    book.add(section, u"BrandedLoadingView, Latin label"_s, [] { return new BrandedLoadingView(u"Syncing channels..."_s); },
             QSize(420, 420));
    book.add(section, u"HeartbeatLogo"_s, [] {
        auto *holder = new QWidget;
        auto *layout = new QHBoxLayout(holder);
        // The alignment keeps the logo at its own size in the middle; without it the layout would
        // stretch the logo over the whole cell.
        layout->addWidget(new HeartbeatLogo(112), 0, Qt::AlignCenter);
        return holder;
    });
    book.add(section, u"BrandBusyIndicator"_s, [] {
        auto *holder = new QWidget;
        auto *layout = new QHBoxLayout(holder);
        layout->addWidget(new BrandBusyIndicator());
        layout->addWidget(new BrandBusyIndicator(3, u"در حال ارسال…"_s));
        layout->addStretch(1);
        return holder;
    });
    book.add(section, u"BusyButtonLabel"_s, [] {
        auto *persian = new FilledButton(u"ارسال"_s);
        // The button is disabled separately from having its content replaced, so the busy look
        // here is put together from two independent steps.
        persian->setEnabled(false);
        persian->setContent(new BusyButtonLabel(u"در حال ارسال…"_s));
        auto *latin = new TonalButton(u"Sync"_s);
        latin->setEnabled(false);
        latin->setContent(new BusyButtonLabel(u"Syncing channels..."_s));
        // The last label stands outside a button and holds 300 letters without a break, which
        // tests how it copes with too little width.
        return column({persian, latin, new BusyButtonLabel(QString(300, u'ت'))});
    });
    book.add(section, u"LoadingFeedback"_s, [] {
        return column({new LoadingFeedback(u"در حال دریافت اطلاعات"_s), new LoadingFeedback(u"در حال دریافت…"_s, true)});
    });
    book.add(section, u"PageLoadingGate, loading"_s,
             [] { return new PageLoadingGate(true, text(u"صفحه"_s), u"در حال دریافت صفحه"_s); }, QSize(420, 420));
    book.add(section, u"AppLoadingHost, start-up cover"_s, [] {
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        // Nothing in this sample ends the signal, which starts as true, so the start-up state
        // lasts. It is placed inside the page before the host is built around that page.
        auto *restore = new LoadingSignal(true, u"بررسی حساب"_s, page);
        restore->setPlaceholder(text(u"پس از شروع"_s));
        layout->addWidget(restore);
        layout->addWidget(text(u"محتوای برنامه زیر پوشش"_s));
        return new AppLoadingHost(page);
    }, QSize(420, 420));
}

void addAccountSamples(GalleryBook &book)
{
    const QString section = u"Account"_s;
    // The second argument is empty, so no callback is supplied with the message.
    book.add(section, u"TransientSessionBanner"_s,
             [] { return new TransientSessionBanner(u"بازیابی نشست انجام نشد؛ دوباره وارد شوید."_s, {}); });
    book.add(section, u"TransientSessionBanner, long message"_s,
             [] { return new TransientSessionBanner(QString(600, u'پ'), {}); });
    book.add(section, u"AccountBoundary, signed out"_s,
             [] { return new AccountBoundary(nullptr, [] { return text(u"محتوا"_s); }); });
    book.add(section, u"BiometricEntry"_s, [] { return new BiometricEntry(false, [] {}); });
    book.add(section, u"BiometricEntry, busy"_s, [] { return new BiometricEntry(true, [] {}); });
}

void addFieldSamples(GalleryBook &book)
{
    const QString section = u"Fields"_s;
    book.add(section, u"SolarDateField"_s, [] {
        auto *empty = new SolarDateField(u"تاریخ تولد"_s, {.required = true});
        // This text and the timestamp in the disabled field below name the same day: 1370/01/01 in
        // the solar calendar is 21 March 1991.
        auto *filled = new SolarDateField(u"تاریخ تولد"_s, {.solarText = true});
        filled->setText(u"1370/01/01"_s);
        auto *failed = new SolarDateField(u"تاریخ تولد"_s, {.required = true});
        // Validating an untouched required field brings out its error at once. The first field has
        // the same options but is not validated, so the two can be compared.
        failed->validate();
        auto *disabled = new SolarDateField(u"تاریخ عضویت"_s);
        disabled->setText(u"1991-03-21T00:00:00.000Z"_s);
        disabled->setEnabled(false);
        return column({empty, filled, failed, disabled});
    });
    // Shows no digits of six, three of six, and five of five. The callbacks ignore the code, so a
    // complete entry has no further effect in the gallery.
    book.add(section, u"OtpCodeField"_s, [] {
        auto *empty = new OtpCodeField(6, [](const QString &) {});
        auto *partial = new OtpCodeField(6, [](const QString &) {});
        partial->setText(u"123"_s);
        auto *full = new OtpCodeField(5, [](const QString &) {});
        full->setText(u"98765"_s);
        return column({empty, partial, full});
    });
    book.add(section, u"SelectionOption"_s, [] {
        auto *selected = new SelectionOption(u"مرا به خاطر بسپار"_s, true, [](bool) {});
        auto *plain = new SelectionOption(u"گزینهٔ دوم"_s, false, [](bool) {},
                                          {.description = u"توضیح کوتاه زیر عنوان"_s});
        auto *disabled = new SelectionOption(u"غیرفعال"_s, false, {});
        // The colour is given as a function of the theme and not as a fixed value, so it can be
        // worked out from whichever theme is passed in.
        auto *leading = new IconView(u"round/sports_soccer"_s, 24, [](const Theme &theme) { return theme.colors.primary; });
        auto *limited = new SelectionOption(QString(200, u'ع'), true, [](bool) {},
                                            {.leading = leading, .maxLines = 1});
        return column({selected, plain, disabled, limited}, 8);
    });
}

void addArtworkSamples(GalleryBook &book)
{
    const QString section = u"Network artwork"_s;
    // 10.255.255.1 never answers: the picture stays loading.
    book.add(section, u"NetworkArtwork loading"_s, [] {
        return new NetworkArtwork(u"https://10.255.255.1/files/cms/a.jpg"_s, {.height = 160, .width = 240});
    });
    book.add(section, u"NetworkArtwork decorative loading"_s, [] {
        // Designated initializers must follow the order in which the members are declared, so
        // decorative comes before height here, as errorBuilder does below.
        return new NetworkArtwork(u"https://10.255.255.1/files/cms/b.jpg"_s,
                                  {.decorative = true, .height = 160, .width = 240});
    });
    // The text has no scheme or host, so it gives no address to fetch from and the failed form
    // needs no server.
    book.add(section, u"NetworkArtwork failed"_s,
             [] { return new NetworkArtwork(u"not a picture address"_s, {.height = 160, .width = 240}); });
    book.add(section, u"NetworkArtwork failed, errorBuilder"_s, [] {
        return new NetworkArtwork(u"not a picture address"_s,
                                  {.errorBuilder = [] { return text(u"تصویر در دسترس نیست"_s); },
                                   .height = 160,
                                   .width = 240});
    });
}

} // namespace

void addLoaderSamples(GalleryBook &book)
{
    addSectionSamples(book);
    addBrandedSamples(book);
    addAccountSamples(book);
    addFieldSamples(book);
    addArtworkSamples(book);
}

} // namespace korvath::gallery

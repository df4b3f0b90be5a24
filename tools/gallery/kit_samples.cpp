// Samples of the theme, the design kit, feedback elements and page chrome.
#include "gallery_book.h"

#include "core/kit/bottom_sheet.h"
#include "core/kit/chip.h"
#include "core/kit/content_skeleton.h"
#include "core/kit/error_feedback.h"
#include "core/kit/flow_layout.h"
#include "core/kit/home_section_heading.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/kit_dialog.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_notice.h"
#include "core/kit/portal_page_app_bar.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/scrolling_title.h"
#include "core/kit/segmented_button.h"
#include "core/kit/snack_bar_host.h"
#include "core/kit/status_feedback.h"
#include "core/kit/switch_button.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/vesk_masthead.h"
#include "core/kit/vesk_pattern.h"
#include "core/kit/vesk_surface.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTextEdit>
#include <QVBoxLayout>

namespace korvath::gallery {

namespace {

using namespace Qt::StringLiterals;

// Each sample is a title paired with a lambda that builds a widget tree from scratch and returns
// its root without a parent. addKitSamples only registers these lambdas with the gallery book, so
// construction happens when a lambda is called. The helpers before it shape what the lambdas
// return: rows of controls, disabled variants, dialogs turned into ordinary widgets, and app bars
// placed under a page chrome. Related states sit side by side in one sample where they are meant
// to be compared. Swatches is the one widget class defined here, and it repaints itself when the
// theme changes.
QWidget *row(std::initializer_list<QWidget *> children, int spacing = 8)
{
    auto *holder = new QWidget;
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // The layout is already installed on the holder, so addWidget also makes the holder the parent
    // and owner of each child.
    for (QWidget *child : children)
        layout->addWidget(child);
    // The stretch takes the spare width; without it the children would be spread or widened across
    // the row.
    layout->addStretch(1);
    return holder;
}

// Returns the same pointer with its concrete type, so a button can be created, disabled and placed
// in a child list within one expression.
template<typename Button>
Button *disabled(Button *button)
{
    button->setEnabled(false);
    return button;
}

// The colour roles of the active theme, one swatch each.
class Swatches : public QWidget
{
public:
    Swatches()
    {
        // Sixteen roles in two columns make eight rows of 36 pixels, 288 in all. The number is not
        // derived from the role list, so a seventeenth role needs a ninth row here or it may be
        // cut off.
        setMinimumHeight(8 * 36);
        // Passing this as the context ends the connection when the widget is destroyed, which
        // matters because the controller is a shared instance. qOverload<> picks the update()
        // without arguments from its overloads.
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The theme is read on every paint and not stored, so the repaint requested by
        // themeChanged picks up the new colours.
        const Theme &theme = currentTheme();
        const ColorScheme &c = theme.colors;
        const QList<std::pair<QString, QColor>> roles = {
            {u"primary"_s, c.primary},
            {u"onPrimary"_s, c.onPrimary},
            {u"primaryContainer"_s, c.primaryContainer},
            {u"surface"_s, c.surface},
            {u"onSurface"_s, c.onSurface},
            {u"onSurfaceVariant"_s, c.onSurfaceVariant},
            {u"surfaceContainerHighest"_s, c.surfaceContainerHighest},
            {u"outline"_s, c.outline},
            {u"error"_s, c.error},
            {u"pageBackground"_s, theme.pageBackground},
            {u"inputFill"_s, theme.inputFill},
            {u"appBar"_s, theme.appBarBackground},
            {u"navigationIndicator"_s, theme.navigationIndicator},
            {u"inverseSurface"_s, c.inverseSurface},
            {u"secondaryContainer"_s, c.secondaryContainer},
            {u"outlineVariant"_s, c.outlineVariant},
        };
        QPainter painter(this);
        painter.setFont(theme.labelMedium.font());
        const int columns = 2;
        const int cellWidth = width() / columns;
        for (int i = 0; i < roles.size(); ++i) {
            // Cells fill row by row: index 5 lands in column 1 of row 2, at y = 72. The cell is 30
            // high in a 36 pixel row and 8 narrower than its column, which leaves the gaps between
            // swatches.
            const QRect cell((i % columns) * cellWidth, (i / columns) * 36, cellWidth - 8, 30);
            painter.fillRect(cell, roles.at(i).second);
            // Picks a readable label colour from the HSL lightness of the swatch. Pure red has
            // lightness 0.5 and so gets white text, while a light grey of 0.8 gets black. Alpha
            // plays no part in the choice.
            painter.setPen(roles.at(i).second.lightnessF() > 0.55 ? Qt::black : Qt::white);
            painter.drawText(cell.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, roles.at(i).first);
        }
    }
};

// A QDialog starts with the Qt::Dialog flag, which keeps it a separate window even under a parent.
// Replacing the flags lets a layout embed it. Neither exec() nor open() is called here, so nothing
// in this helper waits for the dialog's result code.
QWidget *asChild(QDialog *dialog)
{
    // Drawn in place instead of as a window.
    dialog->setWindowFlags(Qt::Widget);
    return dialog;
}

// The scope has to exist before the chrome, which is constructed on it. Callers hand in an app bar
// and get back the scope, not the bar, so the whole arrangement is shown as one widget.
QWidget *chromeScope(QWidget *content)
{
    auto *scope = column({content});
    new PortalPageChrome(scope, [] {}, 70);
    return scope;
}

} // namespace

// The factories capture nothing, so they depend on no local state and each call yields a fresh,
// independent tree. The first string groups samples and the second names one within its group.
void addKitSamples(GalleryBook &book)
{
    book.add(u"theme"_s, u"palette"_s, [] { return new Swatches; });
    book.add(u"theme"_s, u"text styles"_s, [] {
        // The styles are taken from the theme that is active when the factory runs. Unlike
        // Swatches, this sample makes no connection of its own to later theme changes.
        const Theme &theme = currentTheme();
        auto styled = [](const QString &text, const TextStyle &style) {
            auto *block = new TextBlock(text);
            block->setTextStyle(style);
            return block;
        };
        return column({styled(u"عنوان بزرگ کوروات"_s, theme.titleLarge),
                       styled(u"متن بزرگ برای خواندن خبرها"_s, theme.bodyLarge),
                       styled(u"متن میانه با ارتفاع خط ۱٫۸۵ که در چند خط شکسته می\u200Cشود تا فاصلهٔ خط\u200Cها دیده شود."_s,
                              theme.bodyMedium),
                       styled(u"برچسب بزرگ"_s, theme.labelLarge)});
    });
    book.add(u"theme"_s, u"inputs"_s, [] {
        auto *line = new QLineEdit;
        // A placeholder shows only while the field is empty, so this field displays the hint state
        // and the next one displays entered text.
        line->setPlaceholderText(u"نام کاربری"_s);
        auto *filled = new QLineEdit(u"hamid@example.com"_s);
        auto *off = new QLineEdit(u"غیرفعال"_s);
        off->setEnabled(false);
        auto *text = new QTextEdit;
        text->setPlainText(u"متن چندخطی پیام شما"_s);
        // A text edit normally grows with the space it is offered; the fixed height keeps it from
        // taking over the column.
        text->setFixedHeight(96);
        return column({line, filled, off, text});
    });

    book.add(u"buttons"_s, u"filled"_s, [] {
        // Despite the variable's name, this button is given only an icon and stays enabled; no
        // busy state is set.
        auto *busy = new FilledButton(u"ارسال"_s);
        busy->setIconName(u"round/share"_s);
        return column({new FilledButton(u"ذخیره"_s), busy, disabled(new FilledButton(u"ذخیره"_s)),
                       new TonalButton(u"تلاش دوباره"_s), disabled(new TonalButton(u"تلاش دوباره"_s))});
    });
    book.add(u"buttons"_s, u"outlined and text"_s, [] {
        auto *destructive = new TextButton(u"حذف"_s);
        destructive->setDestructive(true);
        return column({row({new OutlinedButton(u"انصراف"_s), disabled(new OutlinedButton(u"انصراف"_s))}),
                       row({new TextButton(u"همه"_s), disabled(new TextButton(u"همه"_s)), destructive})});
    });
    book.add(u"buttons"_s, u"icon buttons"_s, [] {
        return row({new IconButton(u"round/search"_s, u"جستجو"_s), new IconButton(u"round/share"_s, u"اشتراک"_s),
                    disabled(new IconButton(u"round/notifications"_s, u"اعلان\u200Cها"_s))});
    });
    book.add(u"buttons"_s, u"chips"_s, [] {
        auto *holder = new QWidget;
        auto *flow = new FlowLayout(holder);
        const QStringList labels = {u"همه"_s, u"فوتبال"_s, u"والیبال"_s, u"بسکتبال"_s, u"کشتی"_s, u"فوتسال"_s,
                                    u"هندبال"_s};
        for (int i = 0; i < labels.size(); ++i) {
            auto *chip = new Chip(labels.at(i));
            chip->setChecked(i == 1);
            // The disabled chip is found from the list size, so it stays the last one when labels
            // are added. With seven labels, index 1 is checked and index 6 is disabled.
            chip->setEnabled(i != labels.size() - 1);
            flow->addWidget(chip);
        }
        return holder;
    });
    book.add(u"buttons"_s, u"segmented"_s, [] {
        // Builds two controls that differ only in being enabled, so the same selection can be
        // compared in both states.
        auto make = [](bool enabled) {
            auto *segmented = new SegmentedButton;
            segmented->addSegment(u"روشن"_s, u"round/light_mode"_s);
            segmented->addSegment(u"تیره"_s, u"round/dark_mode"_s);
            segmented->addSegment(u"سیستم"_s, u"round/brightness_auto"_s);
            // Set after the segments are added, so that index 1, the dark entry, already exists
            // when it is selected.
            segmented->setSelectedIndex(1);
            segmented->setEnabled(enabled);
            return segmented;
        };
        return column({make(true), make(false)});
    });
    book.add(u"buttons"_s, u"switches"_s, [] {
        auto *on = new SwitchButton(u"اعلان\u200Cها"_s);
        on->setChecked(true);
        // Left unchecked, so that the row covers both positions of the switch in the enabled and
        // in the disabled state.
        auto *offDisabled = new SwitchButton(u"ورود سریع"_s);
        offDisabled->setEnabled(false);
        auto *onDisabled = new SwitchButton(u"ورود سریع"_s);
        onDisabled->setChecked(true);
        onDisabled->setEnabled(false);
        return row({new SwitchButton(u"اعلان\u200Cها"_s), on, offDisabled, onDisabled});
    });

    book.add(u"overlays"_s, u"snack bar"_s, [] {
        auto *host = new QWidget;
        // The host has no layout and therefore no size hint of its own; the minimum height gives
        // the bar an area to appear in.
        host->setMinimumHeight(140);
        auto *bar = new SnackBarHost(host);
        // The message carries markup on purpose: treated as plain text the tags stay visible,
        // while a rich text label would swallow them and show bold words.
        bar->showMessage(u"تغییرات ذخیره شد. <b>این متن خام است</b>"_s, u"باشه"_s);
        return host;
    });
    book.add(u"overlays"_s, u"dialog"_s, [] {
        auto *dialog = new KitDialog(u"خروج از حساب"_s);
        dialog->setMessage(u"می\u200Cخواهید از حساب کاربری خارج شوید؟"_s);
        dialog->addCancel();
        auto *confirm = new TextButton(u"خروج"_s);
        confirm->setDestructive(true);
        dialog->addAction(confirm, QDialog::Accepted);
        return asChild(dialog);
    });
    book.add(u"overlays"_s, u"bottom sheet"_s, [] {
        // Only the last choice, the deletion, passes true as its third value, so the sheet shows
        // both kinds of entry together.
        auto *sheet = new BottomSheet(u"اشتراک خبر"_s,
                                      {SheetChoice{u"رونوشت پیوند"_s, u"round/share"_s, false},
                                       SheetChoice{u"گزارش"_s, u"round/campaign"_s, false},
                                       SheetChoice{u"حذف"_s, u"round/close"_s, true}});
        return asChild(sheet);
    });

    book.add(u"feedback"_s, u"error"_s, [] {
        return new ErrorFeedback(u"خطا در دریافت"_s, u"اطلاعات دریافت نشد؛ اتصال را بررسی کنید."_s);
    });
    book.add(u"feedback"_s, u"error hostile"_s, [] {
        // Stresses the same element with a heading tag in the title and a phrase joined twelve
        // times. The space ending each repetition gives the long message places to wrap.
        return new ErrorFeedback(u"<h1>عنوان</h1>"_s, QString(u"پیام بسیار طولانی سرور "_s).repeated(12));
    });
    book.add(u"feedback"_s, u"status success"_s, [] {
        return new StatusFeedback(u"ارسال شد"_s, u"پیام شما با موفقیت ارسال شد."_s, FeedbackTone::Success);
    });
    book.add(u"feedback"_s, u"status information"_s, [] {
        return new StatusFeedback(u"خبری نیست"_s, u"هنوز موردی برای نمایش وجود ندارد."_s, FeedbackTone::Information);
    });
    book.add(u"feedback"_s, u"notice full"_s, [] {
        return new PortalNotice(u"round/notifications"_s, u"اعلانی ندارید"_s,
                                u"اعلان\u200Cهای تازه اینجا نمایش داده می\u200Cشوند."_s, new TextButton(u"تلاش دوباره"_s));
    });
    // Leaves out the body text and the action button, so this shows the notice with its optional
    // parts at their defaults.
    book.add(u"feedback"_s, u"notice title only"_s,
             [] { return new PortalNotice(u"outlined/inbox"_s, u"فهرست خالی است"_s); });
    book.add(u"feedback"_s, u"skeleton"_s, [] { return new ContentSkeleton(u"در حال دریافت خبرها…"_s, false); });
    book.add(u"feedback"_s, u"skeleton expanded"_s,
             [] { return new ContentSkeleton(u"در حال دریافت خبرها..."_s, true); });

    book.add(u"chrome"_s, u"page surface"_s, [] {
        auto *surface = new VeskSurface(nullptr, true);
        // The surface is given no content here, so the minimum height makes enough of it visible.
        surface->setMinimumHeight(200);
        return surface;
    });
    book.add(u"chrome"_s, u"pattern"_s, [] {
        auto *label = new TextBlock(u"الگو با رنگ دلخواه"_s);
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumHeight(160);
        // The value is read as alpha, red, green, blue: alpha 0x60 is 96 of 255, about 38 percent,
        // over red 7, green 85 and blue 173. fromRgba keeps that alpha, whereas the QColor
        // constructor taking a QRgb would drop it and give an opaque colour.
        return new VeskPattern(QColor::fromRgba(0x600755AD), label);
    });
    book.add(u"chrome"_s, u"masthead"_s, [] {
        return new VeskMasthead(u"کوروات"_s, u"باشگاه هواداران"_s,
                                u"تازه\u200Cترین خبرها و گزارش\u200Cها را اینجا بخوانید."_s);
    });
    book.add(u"chrome"_s, u"app bar in shell"_s, [] {
        PortalPageAppBarOptions options;
        options.actions = {new IconButton(u"round/search"_s, u"جستجو"_s)};
        options.flexibleSpace = new VeskSurface;
        return chromeScope(new PortalPageAppBar(u"خبرها"_s, options));
    });
    // Returned without chromeScope, so the bar has no page chrome around it, in contrast to the
    // sample before.
    book.add(u"chrome"_s, u"app bar outside shell"_s, [] { return new PortalPageAppBar(u"درباره ما"_s); });
    book.add(u"chrome"_s, u"app bar scrolling title"_s, [] {
        // The bar receives a title widget here in place of a string. The sentence is long so that
        // it can exceed the width left for a title.
        auto *title = new ScrollingTitle(
            u"گزارش کامل دیدار هفتهٔ بیستم لیگ برتر با حضور هواداران در ورزشگاه و گفتگو با بازیکنان"_s);
        return chromeScope(new PortalPageAppBar(title));
    });
    book.add(u"chrome"_s, u"section heading"_s, [] {
        return column({new HomeSectionHeading(u"آخرین خبرها"_s, u"round/newspaper"_s, new TextButton(u"همه"_s)),
                       new HomeSectionHeading(u"برگزیده\u200Cها"_s, u"round/star"_s)},
                      0);
    });
    book.add(u"chrome"_s, u"navigator"_s, [] {
        auto *navigator = new PageNavigator;
        navigator->setMinimumHeight(160);
        // The root is set before the push, so the article page has a page beneath it to return to.
        navigator->setRoot(column({new PortalPageAppBar(u"خانه"_s)}), u"home"_s);
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new PortalPageAppBar(u"متن خبر"_s));
        layout->addWidget(new TextBlock(u"صفحهٔ دوم با دکمهٔ بازگشت"_s));
        // Keeps the bar and the text at the top of the page; without it they would share out the
        // navigator's extra height.
        layout->addStretch(1);
        navigator->push(page, u"article"_s);
        return navigator;
    });
}

} // namespace korvath::gallery

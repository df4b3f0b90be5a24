/*
 * Builds a row of two page buttons and a number from a PagerLook, then keeps it in step with its
 * owner's list. The look is applied once, at construction, except for the number's prefix, which
 * is used again at each update. A click changes nothing here: it sends signals worked out from the
 * last page shown, and the owner answers through showPage or showPageWithNext. Until the first
 * such call both buttons are disabled.
 */
#include "admin_console/list_pager.h"

#include "admin_console/list_reply.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/text_block.h"
#include "core/text/persian_format.h"

#include <QHBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

QAbstractButton *pagerButton(const PagerLook &look, const QString &text, bool previous)
{
    switch (look.buttons) {
    case PagerLook::Buttons::Text:
        return new TextButton(text);
    case PagerLook::Buttons::Outlined:
        return new OutlinedButton(text);
    case PagerLook::Buttons::Arrows:
        // In a right-to-left row the previous page lies to the right.
        return new IconButton(previous ? u"round/chevron_right"_s : u"round/chevron_left"_s, text);
    case PagerLook::Buttons::Tonal:
        // Tonal leaves the switch for the return below it, which also gives a value outside the
        // enum a button.
        break;
    }
    return new TonalButton(text);
}

} // namespace

PagerLook PagerLook::plain()
{
    // Members not named keep PagerLook's defaults, here tonal buttons and a visible number without
    // a prefix.
    return PagerLook{.previous = u"قبلی"_s, .next = u"بعدی"_s};
}

PagerLook PagerLook::pageWords()
{
    return PagerLook{.previous = u"صفحهٔ قبل"_s, .next = u"صفحهٔ بعد"_s};
}

PagerLook PagerLook::pageWordsUnmarked()
{
    // The prefix ends in a space because the digits are joined straight to it.
    return PagerLook{.previous = u"صفحه قبل"_s, .next = u"صفحه بعد"_s, .numberPrefix = u"صفحه "_s};
}

PagerLook PagerLook::outlinedPageWords()
{
    return PagerLook{.buttons = Buttons::Outlined, .previous = u"صفحهٔ قبل"_s, .next = u"صفحهٔ بعد"_s, .buttonsShareWidth = true};
}

PagerLook PagerLook::arrows()
{
    return PagerLook{.buttons = Buttons::Arrows, .previous = u"قبل"_s, .next = u"بعد"_s, .numberPrefix = u"صفحهٔ "_s};
}

PagerLook PagerLook::withoutNumber()
{
    return PagerLook{.previous = u"قبلی"_s, .next = u"بعدی"_s, .showsNumber = false};
}

PagerLook PagerLook::ends()
{
    return PagerLook{.buttons = Buttons::Text, .previous = u"قبلی"_s, .next = u"بعدی"_s, .showsNumber = false};
}

PagerLook PagerLook::endsWithPage()
{
    return PagerLook{.buttons = Buttons::Text, .previous = u"قبلی"_s, .next = u"بعدی"_s, .numberPrefix = u"صفحهٔ "_s};
}

ListPager::ListPager(const PagerLook &look, QWidget *parent)
    : QWidget(parent), m_look(look), m_previous(pagerButton(look, look.previous, true)), m_number(new TextBlock),
      m_next(pagerButton(look, look.next, false))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // Named, so that a focus kept across a rebuilt list finds the other button as a neighbour.
    setObjectName(u"listPager"_s);
    m_previous->setObjectName(u"previousPage"_s);
    m_next->setObjectName(u"nextPage"_s);
    m_number->setAlignment(Qt::AlignHCenter);
    m_number->setVisible(look.showsNumber);
    if (look.buttonsShareWidth) {
        // Equal stretch splits the free width between the buttons; the layout's own spacing is
        // zero so that each gap is exactly 10.
        row->setSpacing(0);
        row->addWidget(m_previous, 1);
        row->addSpacing(10);
        row->addWidget(m_number, 0, Qt::AlignVCenter);
        row->addSpacing(10);
        row->addWidget(m_next, 1);
    } else {
        // The buttons keep their captions' width; the number takes the rest of the line.
        if (look.buttons != PagerLook::Buttons::Arrows) {
            m_previous->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
            m_next->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        }
        row->addWidget(m_previous);
        // The number keeps its own height, centred on the buttons' line, however tall they are.
        row->addWidget(m_number, 1, Qt::AlignVCenter);
        // A hidden widget takes no room in a layout, so without this stretch nothing would hold
        // the next button at the far end.
        if (!look.showsNumber)
            row->addStretch(1);
        row->addWidget(m_next);
    }
    // Both signals go out on one click, so an owner that acts on the two of them would move twice.
    connect(m_previous, &QAbstractButton::clicked, this, [this] {
        Q_EMIT previousRequested();
        Q_EMIT pageRequested(m_page - 1);
    });
    connect(m_next, &QAbstractButton::clicked, this, [this] {
        Q_EMIT nextRequested();
        Q_EMIT pageRequested(m_page + 1);
    });
    // With no rows 1 * 1 < 0 is false, which disables next, and page 1 disables previous.
    showPage(1, 1, 0);
}

void ListPager::showPage(int page, int pageSize, qint64 total, bool enabled)
{
    showPageWithNext(page, listHasNext(page, pageSize, total), enabled);
}

// The page is stored unchecked and the number changes even while the buttons are disabled; a later
// click counts from it.
void ListPager::showPageWithNext(int page, bool hasNext, bool enabled)
{
    m_page = page;
    m_previous->setEnabled(enabled && page > 1);
    m_next->setEnabled(enabled && hasNext);
    m_number->setText(m_look.numberPrefix + persianDigits(page));
}

} // namespace korvath

/*
 * Lays two equally wide buttons in one row and wires their presses: one pushes the match preview
 * page with the stored client, the other runs the callback it was given.
 */
#include "news/home_entry_actions.h"

#include "core/kit/kit_buttons.h"
#include "core/kit/page_navigator.h"
#include "sports/match_preview_page.h"

#include <QHBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

HomeEntryActions::HomeEntryActions(PortalClient *client, std::function<void()> openArchive, QWidget *parent)
    : QWidget(parent), m_client(client), m_preview(new FilledButton(u"پیش‌بازی"_s)),
      m_archive(new TonalButton(u"آرشیو اخبار"_s))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 14);
    row->setSpacing(8);
    m_preview->setIconName(u"round/sports_soccer"_s);
    m_archive->setIconName(u"round/newspaper"_s);
    for (KitButton *button : {m_preview, m_archive}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(button, 1);
    }
    connect(m_preview, &QAbstractButton::clicked, this, [this] {
        // The navigator is looked up at press time, from wherever the widget then sits; without
        // one the press does nothing.
        if (PageNavigator *navigator = PageNavigator::of(this))
            navigator->push(new MatchPreviewPage(m_client), u"/match-preview"_s);
    });
    // The connection owns the callback from here on; an empty one makes the press do nothing.
    connect(m_archive, &QAbstractButton::clicked, this, [openArchive = std::move(openArchive)] {
        if (openArchive)
            openArchive();
    });
}

} // namespace korvath

/*
 * Shows an article's video as one button that opens the video's public page, or as an empty widget
 * of zero size when the id fails the check.
 */
#include "news/aparat_embed.h"

#include "core/kit/kit_buttons.h"
#include "news/aparat_links.h"
#include "core/kit/public_link.h"

#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

AparatEmbed::AparatEmbed(const QString &videoId, QWidget *parent) : QWidget(parent), m_videoId(videoId)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!isAparatVideoId(videoId)) {
        // m_button stays null here, which ArticleBodyView checks to leave out the space below.
        setFixedSize(0, 0);
        return;
    }
    auto *button = new FilledButton(u"مشاهدهٔ ویدئو در آپارات"_s, this);
    button->setIconName(u"round/play_circle"_s);
    connect(button, &QAbstractButton::clicked, this, [this] {
        openPublicLink(this, aparatLink(m_videoId).toString(QUrl::FullyEncoded));
    });
    layout->addWidget(button);
    m_button = button;
}

} // namespace korvath

/*
 * Builds the closing card once, in the constructor, and afterwards only answers clicks. The
 * content is stacked from top to bottom in a plain widget, which is then wrapped in the rounded
 * branded surface and placed in this widget's own layout. Clicks look up the page navigator or the
 * message host from this widget at that moment, and the step that needs one is left out when none
 * is found. Channel buttons paint themselves and keep their scaled picture between paints.
 */
#include "news/home_community.h"

#include "core/kit/keyboard_press.h"
#include "core/kit/portal_page_chrome.h"
#include "core/state/app_config.h"
#include "core/kit/brand_logo.h"
#include "core/kit/flow_layout.h"
#include "core/kit/icons.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/page_navigator.h"
#include "core/kit/snack_bar_host.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/vesk_surface.h"
#include "news/about_page.h"
#include "news/contact_page.h"
#include "core/kit/round_corners.h"
#include "core/kit/public_link.h"
#include "core/kit/social_pictures.h"
#include "news/social_links.h"


#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// A round channel button: the white picture on the card's deep blue.
class ChannelButton : public QAbstractButton
{
public:
    // The button shows no text, so the name goes to the tooltip and the screen reader. The picture
    // is not fetched here but at the first paint, when the pixel ratio is needed.
    ChannelButton(const QString &asset, const QString &name) : m_asset(asset)
    {
        setToolTip(name);
        setAccessibleName(name);
        setCursor(Qt::PointingHandCursor);
        makeKeyboardPressable(this, KeyboardStop{Qt::StrongFocus, -1});
        setFixedSize(44, 44);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor ground = QColor::fromRgba(0xFF174D86);
        // Pressed is tested before hovered, since a button pressed with the mouse is usually both.
        if (isDown())
            ground = ground.darker(115);
        else if (underMouse())
            ground = ground.lighter(115);
        painter.setBrush(ground);
        // The half pixel inset makes the circle 43 wide in a 44 pixel button, so its smoothed edge
        // is not cut off at the border.
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        // Tinted and scaled once, not on every frame of a scroll.
        if (m_picture.isNull() || m_picture.devicePixelRatio() != devicePixelRatioF())
            m_picture = socialChannelPicture(m_asset, 23, devicePixelRatioF());
        // Centred at 10.5 pixels from each side, (44 - 23) / 2. The empty source rectangle stands
        // for the whole pixmap, whose real size depends on the pixel ratio.
        painter.drawPixmap(QRectF((width() - 23) / 2.0, (height() - 23) / 2.0, 23, 23), m_picture, QRectF());
    }

    // The ground colour depends on underMouse(), so entering and leaving have to ask for a
    // repaint. The event still goes on to the base class, which handles presses and focus.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave)
            update();
        return QAbstractButton::event(event);
    }

private:
    QString m_asset;
    // Null until the first paint, and made again when the pixel ratio changes, as when the window
    // moves to a screen with another scale.
    QPixmap m_picture;
};

// The colour is the caller's, not necessarily white. The style is a copy of the theme's body style
// with size, weight and line height replaced. The block has no parent until a layout takes it.
TextBlock *whiteText(const QString &text, qreal size, QFont::Weight weight, QColor color, qreal lineHeight = 1.6)
{
    auto *block = new TextBlock(text);
    TextStyle style = currentTheme().bodyMedium;
    style.size = size;
    style.weight = weight;
    style.lineHeight = lineHeight;
    block->setTextStyle(style);
    block->setColor(color);
    return block;
}

// Makes a new page for each call, without a parent. The caller looks for the navigator first, so
// no page is made with nowhere to go.
QWidget *aboutPage()
{
    auto *page = new QWidget;
    PortalPageChrome::pageFrame(page, u"دربارهٔ کوروات"_s, new AboutPage, {.patternedBar = false, .onGround = false});
    return page;
}

} // namespace

// The three buttons are created without a parent and get one when they are added to the content's
// layout below. The client is kept only to be passed to the contact page.
HomeCommunity::HomeCommunity(PortalClient *client, QWidget *parent)
    : QWidget(parent), m_client(client), m_about(new TonalButton(u"دربارهٔ کوروات"_s)),
      m_contact(new TonalButton(u"ارسال پیام به رسانه"_s)), m_copyEmail(new TonalButton(u"ارتباط با ما · کپی ایمیل"_s))
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 22, 20, 20);
    column->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(new BrandLogo(QSize(44, 52)));
    auto *slogan = whiteText(u"روایت تاروان، کنار هواداران"_s, 17, QFont::ExtraBold, Qt::white);
    top->addWidget(slogan, 1, Qt::AlignVCenter);
    column->addLayout(top);
    column->addSpacing(10);
    column->addWidget(whiteText(u"اخبار، تحلیل‌ها و مسابقات تاروان؛ برای آن‌هایی که با وسک زندگی می‌کنند."_s, 12,
                                QFont::Normal, QColor::fromRgba(0xFFDCEBFF), 1.9));
    column->addSpacing(14);

    auto *channels = new QWidget;
    auto *flow = new FlowLayout(channels, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    // Links without a picture get no button, so m_channels can be shorter than the list of links.
    // The check also has to come before the asset is dereferenced.
    for (const SocialLink &link : socialLinks()) {
        if (!link.asset)
            continue;
        auto *button = new ChannelButton(*link.asset, link.name);
        button->setObjectName(u"channel-"_s + *link.asset);
        // The click comes after the loop has ended, so the handler holds its own copy of the
        // address and not the loop's reference.
        const QString address = link.url;
        connect(button, &QAbstractButton::clicked, this, [this, address] { openPublicLink(this, address); });
        flow->addWidget(button);
        m_channels.append(button);
    }
    column->addWidget(channels);
    column->addSpacing(16);

    m_contact->setIconName(u"round/chat"_s);
    m_copyEmail->setIconName(u"round/mail"_s);
    // The order here is the order on the card. Each button is followed by 8 pixels, the last one
    // too.
    for (KitButton *button : {m_about, m_contact, m_copyEmail}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        column->addWidget(button);
        column->addSpacing(8);
    }
    connect(m_about, &QAbstractButton::clicked, this, [this] {
        if (PageNavigator *navigator = PageNavigator::of(this))
            navigator->push(aboutPage(), u"/about"_s);
    });
    connect(m_contact, &QAbstractButton::clicked, this, [this] {
        PageNavigator *navigator = PageNavigator::of(this);
        if (!navigator)
            return;
        // Created only once a navigator is known, as a page that is never pushed would have no
        // owner.
        navigator->push(new ContactPage(m_client), u"/contact"_s);
    });
    connect(m_copyEmail, &QAbstractButton::clicked, this, [this] {
        const QString address = AppConfig::current().contactEmail;
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(address);
        if (SnackBarHost *host = SnackBarHost::find(this))
            host->showMessage(u"ایمیل ارتباط با ما کپی شد"_s);
    });

    // Adds to the 8 pixels after the last button, which puts the address 14 pixels below it.
    column->addSpacing(6);
    auto *email = new QLabel(AppConfig::current().contactEmail);
    // Plain text keeps QLabel from guessing at markup. The left to right direction below keeps the
    // address in its written order on a right to left page.
    email->setTextFormat(Qt::PlainText);
    email->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    email->setLayoutDirection(Qt::LeftToRight);
    email->setAlignment(Qt::AlignCenter);
    TextStyle emailStyle = currentTheme().bodySmall;
    emailStyle.size = 12;
    email->setFont(emailStyle.font());
    // A QLabel takes its colour from the palette, by default the WindowText role; the theme's own
    // text colour would not suit the branded surface.
    QPalette emailPalette = email->palette();
    emailPalette.setColor(QPalette::WindowText, Qt::white);
    emailPalette.setColor(QPalette::Text, Qt::white);
    email->setPalette(emailPalette);
    email->setObjectName(u"community-email"_s);
    column->addWidget(email);
    column->addSpacing(8);

    auto *rights = whiteText(u"© تمامی حقوق برای رسانهٔ کوروات محفوظ است."_s, 10, QFont::Normal,
                             QColor::fromRgba(0xFFB9D3F2));
    rights->setAlignment(Qt::AlignCenter);
    column->addWidget(rights);
    column->addSpacing(4);
    auto *closing = whiteText(u"همیشه وسک  ★ ★"_s, 11, QFont::Normal, Qt::white);
    closing->setAlignment(Qt::AlignCenter);
    column->addWidget(closing);

    // The surface goes around the finished content, and the 24 pixels above it belong to this
    // widget's layout, outside the rounded corners.
    auto *surface = new VeskSurface(content);
    roundCorners(surface, 20);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 24, 0, 0);
    outer->addWidget(surface);
}

} // namespace korvath

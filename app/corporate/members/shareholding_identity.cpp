/*
 * Builds a read-only card from one JSON record, entirely in the constructor. Missing or mistyped
 * values are replaced there, and a contact row is created just when its text is not blank. The
 * text blocks are the card's only store: the accessors read back what is displayed, not the raw
 * record, so the share count comes back in its formatted form. The paint handler draws the
 * background and border under them.
 */
#include "corporate/members/shareholding_identity.h"

#include "core/kit/icon_view.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QtMath>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// The block has no parent yet; it gets one through the layout it is added to.
TextBlock *holdingCardText(const QString &text, const TextStyle &style)
{
    auto *block = new TextBlock(text);
    block->setTextStyle(style);
    return block;
}

// A contact row read from the start like the card: the icon, the caption and then the value,
// which keeps its own left-to-right order (an address, a handle). The icon and the caption
// are centred on the value's first line, however many lines a long value takes.
TextBlock *holdingCardContact(QVBoxLayout *column, const QString &icon, const QString &caption, const QString &value)
{
    const Theme &theme = currentTheme();
    auto *row = new QWidget;
    row->setObjectName(u"holdingContact"_s);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    // Left-to-right keeps the "@" of a handle in front of the name inside a right-to-left card.
    TextBlock *shown = holdingCardText(value, theme.bodyMedium);
    shown->setTextDirection(Qt::LeftToRight);
    auto *lead = new QWidget;
    // The icon and caption share a box exactly one value line high and aligned to the top, which
    // is what centres them on the first line. Rounding up keeps a fractional spacing from cutting
    // the text: 21.3 becomes 22.
    lead->setFixedHeight(qCeil(theme.bodyMedium.lineSpacing()));
    auto *leadLine = new QHBoxLayout(lead);
    leadLine->setContentsMargins(0, 0, 0, 0);
    leadLine->setSpacing(6);
    leadLine->addWidget(new IconView(icon, 18, [](const Theme &t) { return t.colors.primary; }), 0, Qt::AlignVCenter);
    TextBlock *label = holdingCardText(caption, theme.bodySmall);
    // A second caption line would not fit the fixed height of the box.
    label->setMaxLines(1);
    leadLine->addWidget(label, 0, Qt::AlignVCenter);
    line->addWidget(lead, 0, Qt::AlignTop);
    // The value right after the caption, as wide as it needs; what is left stays empty.
    line->addWidget(shown, 0, Qt::AlignTop);
    line->addStretch(1);
    column->addWidget(row);
    return shown;
}

} // namespace

ShareholdingIdentity::ShareholdingIdentity(const QJsonObject &holding, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"shareholdingIdentity"_s);
    const Theme &theme = currentTheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(10);

    auto *band = new QHBoxLayout;
    band->addWidget(new IconView(u"round/account_balance"_s, 24, [](const Theme &t) { return t.colors.primary; }));
    TextStyle bold = theme.titleMedium;
    bold.weight = QFont::Bold;
    const QJsonValue name = holding.value(u"fullName"_s);
    m_name = holdingCardText(name.isString() ? name.toString() : QString(), bold);
    band->addWidget(m_name, 1);
    // The widgets were added while the band had no parent; joining the column hands them to the
    // card.
    column->addLayout(band);

    auto *sharesRow = new QHBoxLayout;
    sharesRow->addWidget(holdingCardText(u"تعداد سهام"_s, theme.bodyMedium), 1);
    const QJsonValue shares = holding.value(u"shares"_s);
    TextStyle large = theme.headlineSmall;
    large.weight = QFont::Bold;
    // A record without a count reads as zero, just like one that holds 0.
    const QString count = shares.isUndefined() || shares.isNull() ? u"0"_s : jsonTextForm(shares);
    m_shares = holdingCardText(persianNumber(count), large);
    sharesRow->addWidget(m_shares);
    column->addLayout(sharesRow);

    const QJsonValue emailValue = holding.value(u"email"_s);
    const QJsonValue handleValue = holding.value(u"telegramHandle"_s);
    const QString email = emailValue.isString() ? emailValue.toString() : QString();
    QString handle = handleValue.isString() ? handleValue.toString().trimmed() : QString();
    // The divider separates the contacts from the count, so it appears once for either contact and
    // not at all when both are blank.
    if (!email.trimmed().isEmpty() || !handle.isEmpty()) {
        auto *divider = new QFrame;
        divider->setObjectName(u"holdingDivider"_s);
        divider->setFrameShape(QFrame::HLine);
        column->addWidget(divider);
        m_divider = true;
    }
    // Trimmed for the test alone; the address is shown as it came.
    if (!email.trimmed().isEmpty())
        m_email = holdingCardContact(column, u"round/alternate_email"_s, u"ایمیل"_s, email);
    if (!handle.isEmpty()) {
        // Both "sample" and "@sample" are shown as "@sample". The handle was trimmed above, so a
        // leading space cannot hide an existing sign and double it.
        if (!handle.startsWith(u'@'))
            handle.prepend(u'@');
        m_handle = holdingCardContact(column, u"round/send"_s, u"تلگرام"_s, handle);
    }
}

QString ShareholdingIdentity::fullName() const
{
    return m_name->text();
}

QString ShareholdingIdentity::shares() const
{
    return m_shares->text();
}

QString ShareholdingIdentity::email() const
{
    // The pointer stays null when the constructor made no row.
    return m_email ? m_email->text() : QString();
}

QString ShareholdingIdentity::handle() const
{
    return m_handle ? m_handle->text() : QString();
}

void ShareholdingIdentity::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme &theme = currentTheme();
    QColor border = theme.colors.primary;
    border.setAlphaF(0.25);
    painter.setPen(QPen(border, 1));
    painter.setBrush(theme.colors.surfaceContainerLow);
    // A one-pixel pen is centred on its path, so the half-pixel inset keeps the whole stroke
    // inside the widget: a width of 200 is drawn from 0.5 to 199.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
}

} // namespace korvath

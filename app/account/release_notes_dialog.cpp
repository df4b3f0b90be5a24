#include "account/release_notes_dialog.h"

#include "account/release_notes_list.h"
#include "core/kit/brand_logo.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/text/persian_format.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

ReleaseNotesDialog::ReleaseNotesDialog(const QString &version, const QString &notes, QWidget *parent)
    : QDialog(parent), m_version(version)
{
    setObjectName(u"release-notes-dialog"_s);
    setWindowTitle(u"تازه‌های کوروات"_s);
    setModal(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = PortalPageChrome::pageScroll();
    auto *page = new QWidget;
    page->setAttribute(Qt::WA_TranslucentBackground);
    auto *centring = new QHBoxLayout(page);
    centring->setContentsMargins(20, 8, 20, 24);
    auto *content = new QWidget;
    content->setMaximumWidth(520);
    centring->addStretch();
    centring->addWidget(content, 1, Qt::AlignTop);
    centring->addStretch();
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *closeRow = new QHBoxLayout;
    auto *close = new IconButton(u"round/close"_s, u"بستن تغییرات"_s);
    m_close = close;
    closeRow->addStretch();
    closeRow->addWidget(close);
    column->addLayout(closeRow);

    auto *logo = new BrandLogo(QSize(56, 56), QColor(0x07, 0x55, 0xAD), 16);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    auto *title = new TextBlock(u"تازه‌های کوروات"_s);
    title->setTextStyle(TextStyle{22, QFont::Bold, 1.5});
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *line = new TextBlock(versionLine());
    line->setTextStyle(currentTheme().bodyMedium);
    line->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    line->setAlignment(Qt::AlignCenter);
    column->addWidget(line);
    column->addSpacing(8);
    m_list = new ReleaseNotesList(notes);
    column->addWidget(m_list);
    column->addSpacing(12);
    m_continue = new FilledButton(u"ادامه در کوروات"_s);
    m_continue->setFixedHeight(48);
    column->addWidget(m_continue);
    column->addStretch();

    scroll->setWidget(page);
    outer->addWidget(scroll);
    connect(close, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(m_continue, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

QString ReleaseNotesDialog::versionLine() const
{
    return u"نسخهٔ "_s + QChar(0x2066) + persianDigits(m_version) + QChar(0x2069);
}

void ReleaseNotesDialog::showEvent(QShowEvent *event)
{
    // Full screen over the window it belongs to.
    if (QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr)
        setGeometry(owner->geometry());
    QDialog::showEvent(event);
}

void ReleaseNotesDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), currentTheme().colors.surface);
}

} // namespace korvath

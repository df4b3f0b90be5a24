/*
 * Builds the editing widget of one rich-text field and runs three coroutine flows: inserting a
 * picture, setting or removing a link, and arranging a picture. A flow reads the positions it
 * needs before it waits, then checks again that the widget, the controller and the permission to
 * edit are still there before it touches the document. Changes go through the controllers, while a
 * failed picture or a refused link leaves its message in m_error. refresh() turns the enabled
 * option, m_picking and m_error into what is seen, so code that changes one of these must call it
 * afterwards.
 */
#include "editorial/article_rich_editor.h"

#include "core/kit/dialog_service.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/kit_dialog.h"
#include "core/kit/rounded_surface.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/portal_client.h"
#include "editorial/article_editor_controller.h"
#include "editorial/editor_lines.h"
#include "editorial/editor_text_area.h"
#include "editorial/editor_toolbar.h"
#include "editorial/rich_text_controller.h"
#include "editorial/safe_html.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

class EditorDivider : public QWidget
{
public:
    EditorDivider()
    {
        setFixedHeight(1);
        // QWidget::update has several overloads, so qOverload picks the one without arguments. The
        // colour is read while painting, which makes a repaint enough to follow a new theme.
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), currentTheme().divider); }
};

// Results of the link dialog. editLink() goes on for the two non-zero values and treats every
// other result as a cancel.
enum LinkChoice { LinkCancelled = 0, LinkInserted = 1, LinkRemoved = 2 };

// An address a link may take: https with a host and no user information, as written.
bool linkAddressAllowed(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    // The last test refuses an address that safeHtmlReference() would change, so what is stored is
    // exactly what was typed. A name and an at sign before the host fail on userInfo().
    return url.isValid() && url.scheme() == u"https"_s && !url.host().isEmpty() && url.userInfo().isEmpty()
        && safeHtmlReference(address) == address;
}

} // namespace

const QString &ArticleRichEditor::imageFailedText()
{
    static const QString text = u"درج تصویر انجام نشد؛ دوباره تلاش کنید."_s;
    return text;
}

const QString &ArticleRichEditor::linkRefusedText()
{
    static const QString text = u"پیوند را با https و یک نشانی معتبر وارد کنید."_s;
    return text;
}

ArticleRichEditor::ArticleRichEditor(ArticleEditorController *controller, PortalClient *client, Options options,
                                     QWidget *parent)
    : QWidget(parent), m_controller(controller), m_client(client), m_options(std::move(options))
{
    setObjectName(u"article-rich-editor"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_heading = new TextBlock(m_options.heading);
    TextStyle headingStyle = currentTheme().titleSmall;
    headingStyle.weight = QFont::Bold;
    m_heading->setTextStyle(headingStyle);
    column->addWidget(m_heading);

    auto *box = new RoundedSurface(outlinedLook(14));
    auto *inside = new QVBoxLayout(box);
    inside->setContentsMargins(1, 1, 1, 8);
    inside->setSpacing(0);
    // The controller must be non-null here, as it is dereferenced without a test. The toolbar and
    // the area receive the inner controller once; refresh() does not hand them another.
    RichTextController *rich = controller->controller();
    m_toolbar = new EditorToolbar(rich);
    inside->addWidget(m_toolbar);
    m_imageButton = new TonalButton(u"درج تصویر در متن"_s);
    m_imageButton->setIconName(u"round/add_photo_alternate"_s);
    auto *imageRow = new QHBoxLayout;
    imageRow->setContentsMargins(10, 4, 10, 8);
    imageRow->addWidget(m_imageButton);
    inside->addLayout(imageRow);
    m_divider = new EditorDivider;
    inside->addWidget(m_divider);
    m_area = new EditorTextArea(rich, client);
    m_area->setFixedHeight(areaHeight);
    inside->addWidget(m_area);
    column->addWidget(box);

    m_errorText = new TextBlock;
    m_errorText->setTextStyle(currentTheme().bodySmall);
    m_errorText->setColor([](const Theme &theme) { return theme.colors.error; });
    column->addWidget(m_errorText);

    // The slots drop the task they get back. A QCoro task starts at once and runs on without its
    // handle, so the flows themselves must cope with the widget being deleted while they wait.
    QPointer<ArticleRichEditor> self(this);
    connect(m_imageButton, &QAbstractButton::clicked, this, [self] {
        if (self)
            self->chooseAndInsertImage();
    });
    connect(m_toolbar, &EditorToolbar::linkRequested, this, [self] {
        if (self)
            self->editLink();
    });
    connect(m_area, &EditorTextArea::pictureClicked, this, [self](int position) {
        if (self)
            self->arrangeImage(position);
    });
    refresh();
}

ArticleRichEditor::~ArticleRichEditor() = default;

void ArticleRichEditor::setEditingEnabled(bool enabled)
{
    m_options.enabled = enabled;
    refresh();
}

void ArticleRichEditor::setError(const QString &error)
{
    m_error = error;
    refresh();
}

void ArticleRichEditor::refresh()
{
    // With editing off the toolbar disappears, but the picture button stays visible and disabled,
    // because its visibility depends on allowImages alone.
    const bool editing = m_options.enabled && m_controller;
    m_toolbar->setVisible(editing);
    m_imageButton->setVisible(m_options.allowImages);
    m_imageButton->setEnabled(editing && !m_picking);
    m_imageButton->setText(m_picking ? u"در حال انتخاب…"_s : u"درج تصویر در متن"_s);
    m_area->setReadOnly(!editing);
    m_errorText->setText(m_error);
    m_errorText->setVisible(!m_error.isEmpty());
}

EditorEmbedView::Description ArticleRichEditor::embedView(int position) const
{
    return m_area->embeds()->describe(position);
}

QCoro::Task<> ArticleRichEditor::chooseAndInsertImage()
{
    // m_picking doubles as a lock: a second call while the chooser is open returns here and leaves
    // the first one undisturbed.
    if (m_picking || !m_options.enabled || !m_controller || !m_controller->controller() || !m_options.chooseImage)
        co_return;
    // The selection is kept as plain offsets from before the wait. The text may have become
    // shorter by the time a picture is chosen, which insertImage() handles by clamping them.
    const QTextCursor selection = m_controller->controller()->cursor();
    const int start = selection.selectionStart();
    const int end = selection.selectionEnd();
    m_picking = true;
    m_error.clear();
    refresh();

    QPointer<ArticleRichEditor> self(this);
    bool failed = false;
    std::optional<QString> path;
    // An exception from the chooser counts as a failure and gets a message; an empty path means
    // the user cancelled and leaves none.
    try {
        path = co_await m_options.chooseImage();
    } catch (...) {
        failed = true;
    }
    // This test must come before the first use of a member after the wait, since the widget may
    // have been deleted meanwhile.
    if (!self)
        co_return;
    // If editing was switched off during the wait, the picture is dropped without a message, and
    // the code still goes on to reset m_picking below.
    if (!failed && m_options.enabled && path && m_controller) {
        const std::optional<QUrl> address = m_client ? m_client->imageUri(*path) : std::nullopt;
        if (address)
            m_controller->insertImage(address->toString(), start, end);
        else
            failed = true;
    }
    if (failed)
        m_error = imageFailedText();
    // Must be reached on every path on which the widget survives; otherwise the button would stay
    // disabled and later calls would return at the top.
    m_picking = false;
    refresh();
}

QCoro::Task<> ArticleRichEditor::editLink()
{
    if (!m_options.enabled || !m_controller || !m_controller->controller())
        co_return;
    // Without a selection both ends are the caret's position, so length is 0.
    const QTextCursor selection = m_controller->controller()->cursor();
    const int start = selection.selectionStart();
    const int length = selection.selectionEnd() - start;

    auto *dialog = new KitDialog(u"پیوند متن انتخاب‌شده"_s, this);
    auto *field = new QLineEdit;
    field->setLayoutDirection(Qt::LeftToRight);
    field->setPlaceholderText(u"https://"_s);
    field->setAccessibleName(u"https://"_s);
    field->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    dialog->setBody(field);
    dialog->addCancel();
    dialog->addAction(new TextButton(u"حذف پیوند"_s), LinkRemoved);
    dialog->addAction(new FilledButton(u"درج پیوند"_s), LinkInserted);

    QPointer<ArticleRichEditor> self(this);
    QString address;
    // address lives in the coroutine frame, so the reference the callback writes through stays
    // good across the wait, and the code below need not touch the field.
    const int choice = co_await DialogService::current().showOnce(this, dialog, [field, &address](int) {
        address = field->text().trimmed();
    });
    if (!self || !m_options.enabled || !m_controller || (choice != LinkInserted && choice != LinkRemoved))
        co_return;
    RichTextController *rich = m_controller->controller();
    if (!rich)
        co_return;
    // Confirming with an emptied field removes the link too. A JSON null as the value takes the
    // attribute away.
    if (choice == LinkRemoved || address.isEmpty()) {
        rich->formatRange(start, length, EditorKey::link, QJsonValue::Null);
        co_return;
    }
    if (!linkAddressAllowed(address)) {
        setError(linkRefusedText());
        co_return;
    }
    // The range is the one read before the dialog opened, not the selection at this moment.
    rich->formatRange(start, length, EditorKey::link, address);
}

QCoro::Task<> ArticleRichEditor::arrangeImage(int position)
{
    RichTextController *rich = m_controller ? m_controller->controller() : nullptr;
    if (!m_options.enabled || !rich || !rich->embedAt(position).contains(EditorKey::image))
        co_return;
    // A picture takes up one character, so this selects exactly the picture.
    rich->setSelection(position, position + 1);
    // Follows the picture through edits made while the sheet is open.
    QTextCursor tracker(rich->document());
    tracker.setPosition(position);

    QPointer<ArticleRichEditor> self(this);
    // The order of the choices is the contract with the switch below, which goes by index: 0
    // right, 1 centre, 2 left, 3 delete. A new entry needs a matching case.
    QList<SheetChoice> choices;
    choices.append(SheetChoice{u"راست"_s, u"round/format_align_right"_s});
    choices.append(SheetChoice{u"وسط"_s, u"round/format_align_center"_s});
    choices.append(SheetChoice{u"چپ"_s, u"round/format_align_left"_s});
    choices.append(SheetChoice{u"حذف از متن"_s, u"round/delete"_s, true});
    const std::optional<int> choice = co_await DialogService::current().sheet(this, u"چیدمان تصویر"_s, choices);
    if (!self || !m_options.enabled || !m_controller || !choice)
        co_return;
    rich = m_controller->controller();
    // The flow gives up when the picture has moved. With a picture at 12, three characters added
    // before it put the tracker at 15, which is not 12. The embedAt() test covers a picture that
    // was removed while the offset stayed the same.
    if (!rich || tracker.position() != position || !rich->embedAt(position).contains(EditorKey::image))
        co_return;
    switch (*choice) {
    case 0:
        rich->formatRange(position, 1, EditorKey::align, u"right"_s);
        break;
    case 1:
        rich->formatRange(position, 1, EditorKey::align, u"center"_s);
        break;
    case 2:
        // Stored as an explicit left alignment, which loading keeps.
        rich->formatRange(position, 1, EditorKey::align, u"left"_s);
        break;
    case 3:
        rich->deleteRange(position, 1);
        break;
    default:
        break;
    }
    refresh();
}

} // namespace korvath

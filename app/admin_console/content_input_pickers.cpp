// The inputs that pick their value elsewhere: lookups, pictures, corporate records and the
// rich-text editor.
#include "admin_console/content_input.h"
#include "core/net/permissions.h"

#include "admin_console/content_form_plugs.h"
#include "admin_console/content_lookup.h"
#include "admin_console/content_resource.h"
#include "admin_console/lookup_sheet.h"
#include "admin_console/reply_values.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/network_artwork.h"
#include "core/kit/snack_bar_host.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/portal_client.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"
#include "core/kit/form_text_field.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include <stdexcept>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

TextBlock *pickerNote(const QString &text)
{
    auto *note = new TextBlock(text);
    note->setTextStyle(currentTheme().bodySmall);
    note->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    return note;
}

// The value a lookup row gives: the member its list names, else its "matchId", else its "id".
QJsonValue pickerRowIdentifier(const ContentLookup &lookup, const QJsonObject &row)
{
    if (!lookup.valueKey.isEmpty())
        return row.value(lookup.valueKey);
    const QJsonValue match = row.value(u"matchId"_s);
    return !match.isNull() && !match.isUndefined() ? match : row.value(u"id"_s);
}

// A record's caption: its "name", else its "title", else the "title" inside its "data".
QJsonValue pickerRecordCaption(const QJsonObject &record)
{
    for (const char *key : {"name", "title"}) {
        const QJsonValue value = record.value(QLatin1String(key));
        if (!value.isNull() && !value.isUndefined())
            return value;
    }
    const QJsonValue inner = record.value(u"data"_s).toObject().value(u"title"_s);
    return inner.isUndefined() ? QJsonValue() : inner;
}

} // namespace

void ContentInput::buildLookup()
{
    auto *button = new TonalButton(m_slot.pickerCaption());
    button->setIconName(u"round/search"_s);
    m_pick = button;
    connect(button, &QAbstractButton::clicked, this, [this] { choose(); });
    m_column->addWidget(button);
}

QCoro::Task<> ContentInput::choose()
{
    if (!isActive() || !field().isLookup())
        co_return;
    QPointer<ContentInput> self(this);
    const ContentLookup *lookup = field().lookup;
    std::optional<QueryItems> query;
    if (lookup && lookup->paged)
        query = QueryItems{{u"pageIndex"_s, u"0"_s}, {u"pageCount"_s, u"100"_s}};
    QList<QJsonObject> rows;
    try {
        if (!lookup)
            throw std::runtime_error("a lookup without its list");
        const QJsonValue reply = co_await m_client->read(lookup->list, query);
        if (!self || !isActive())
            co_return;
        // The input holds whole numbers: a row it could not hold is not offered.
        const QList<QJsonObject> all = contentRows(reply);
        for (const QJsonObject &row : all) {
            if (jsonWholeNumber(pickerRowIdentifier(*lookup, row)))
                rows.append(row);
        }
    } catch (...) {
        // A failed read and a reply that is not a list of rows say the same.
        if (self) {
            if (SnackBarHost *host = SnackBarHost::find(this))
                host->showMessage(u"فهرست انتخاب دریافت نشد."_s);
        }
        co_return;
    }
    const std::optional<QJsonObject> row = co_await chooseLookupRow(this, field().label, rows);
    if (!self || !row || !isActive())
        co_return;
    if (!lookup->alsoTakes.isEmpty()) {
        const QJsonValue taken = row->value(lookup->alsoTakes);
        m_slot.values().insert(lookup->alsoTakes.toString(), ContentValue(taken.isUndefined() ? QJsonValue() : taken));
    }
    change(ContentValue(pickerRowIdentifier(*lookup, *row)));
}

void ContentInput::buildImage()
{
    m_preview = new NetworkArtwork(QString(), NetworkArtworkOptions{
                                                  .errorBuilder = [] {
                                                      auto *box = new QWidget;
                                                      auto *row = new QVBoxLayout(box);
                                                      row->addWidget(pickerNote(u"تصویر بارگذاری نشد"_s), 0, Qt::AlignCenter);
                                                      box->setFixedHeight(48);
                                                      return box;
                                                  },
                                                  .fit = ArtworkFit::Cover,
                                                  .height = 140,
                                              });
    m_preview->hide();
    m_column->addWidget(m_preview);

    auto *button = new TonalButton(field().label);
    button->setIconName(u"round/image"_s);
    m_pick = button;
    connect(button, &QAbstractButton::clicked, this, [this] { pickImage(); });
    m_column->addWidget(button);
    if (!contentFormPlugs().chooseImage) {
        m_note = pickerNote(u"کتابخانهٔ تصاویر در این نسخه در دسترس نیست."_s);
        m_column->addWidget(m_note);
    }

    m_text = new FormTextField(field().label);
    m_text->setTextDirection(Qt::LeftToRight);
    m_text->setText(value().isString() ? value().scalar().toString() : replyValueText(value().toJson()));
    if (m_text->lineEdit())
        m_text->lineEdit()->setReadOnly(true);
    auto showPreview = [this](const QString &path) {
        const std::optional<QUrl> address = path.isEmpty() ? std::nullopt : m_client->imageUri(path);
        m_preview->setVisible(address.has_value());
        // Hidden, the preview lets the picture it showed go.
        m_preview->setSource(address ? address->toString() : QString());
    };
    showPreview(m_text->text());
    connect(m_text, &FormTextField::textChanged, this, showPreview);
    m_column->addWidget(m_text);
}

QCoro::Task<> ContentInput::pickImage()
{
    const auto &chooser = contentFormPlugs().chooseImage;
    if (!chooser || !isActive()
        || !(m_client->adminAllows(Permission::mediaView) || m_client->adminAllows(Permission::mediaUpload)))
        co_return;
    QPointer<ContentInput> self(this);
    const std::optional<QString> path = co_await chooser(this, m_client);
    if (!self || !path || !isActive())
        co_return;
    m_text->setText(*path);
    change(ContentValue(QJsonValue(*path)));
}

void ContentInput::buildCorporate()
{
    auto *button = new TonalButton(m_slot.pickerCaption());
    button->setIconName(u"round/search"_s);
    m_pick = button;
    connect(button, &QAbstractButton::clicked, this, [this] { pickCorporateRecord(); });
    m_column->addWidget(button);
    if (!field().required) {
        auto *clear = new TextButton(u"پاک‌کردن انتخاب"_s);
        m_clear = clear;
        connect(clear, &QAbstractButton::clicked, this, &ContentInput::clearCorporateRecord);
        m_column->addWidget(clear, 0, Qt::AlignLeading);
    }
}

QCoro::Task<> ContentInput::pickCorporateRecord()
{
    if (!isActive())
        co_return;
    QPointer<ContentInput> self(this);
    const std::optional<QJsonObject> record = co_await chooseCorporateRecord(this, m_client, field().kindArgument(), field().label);
    if (!self || !record || !isActive())
        co_return;
    m_slot.values().insert(field().key + u"Label"_s, ContentValue(pickerRecordCaption(*record)));
    const QJsonValue id = record->value(u"id"_s);
    change(ContentValue(id.isUndefined() ? QJsonValue() : id));
}

void ContentInput::clearCorporateRecord()
{
    // The caption stays in the map; only the choice goes.
    change(ContentValue());
}

void ContentInput::buildRich()
{
    const auto &maker = contentFormPlugs().richEditor;
    const QString html = value().isString() ? value().scalar().toString() : QString();
    if (!maker) {
        m_column->addWidget(new TextBlock(field().label));
        m_note = pickerNote(u"ویرایشگر متن در این نسخه در دسترس نیست؛ محتوای فعلی بدون تغییر می‌ماند."_s);
        m_column->addWidget(m_note);
        return;
    }
    QPointer<ContentInput> self(this);
    RichEditorRequest request;
    request.client = m_client;
    request.label = field().label;
    request.html = html;
    request.allowImages = m_client && m_client->adminAllows(Permission::mediaView);
    request.onHtml = [self](const QString &edited) {
        // Editing writes the map silently, like typing.
        if (self)
            self->m_slot.put(ContentValue(QJsonValue(edited)));
    };
    m_rich = maker(request);
    m_column->addWidget(m_rich);
}

} // namespace korvath

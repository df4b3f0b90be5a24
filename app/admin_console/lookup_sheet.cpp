#include "admin_console/lookup_sheet.h"

#include "admin_console/admin_sheet.h"
#include "admin_console/reply_values.h"
#include "core/kit/choice_row.h"
#include "core/kit/dialog_service.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/text_block.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

QString lookupRowText(const QJsonObject &row)
{
    for (const char *key : {"title", "name", "implementKey"}) {
        const QJsonValue value = row.value(QLatin1String(key));
        if (value.isNull() || value.isUndefined())
            continue;
        return value.isString() ? value.toString() : replyValueText(value);
    }
    return {};
}

QCoro::Task<std::optional<QJsonObject>> chooseLookupRow(QWidget *context, QString title, QList<QJsonObject> rows)
{
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (rows.isEmpty()) {
        auto *empty = new TextBlock(u"موردی وجود ندارد."_s);
        empty->setAlignment(Qt::AlignCenter);
        empty->setContentsMargins(16, 24, 16, 24);
        column->addWidget(empty);
    }
    QList<ChoiceRow *> buttons;
    for (const QJsonObject &row : std::as_const(rows)) {
        auto *button = new ChoiceRow(lookupRowText(row));
        column->addWidget(button);
        buttons.append(button);
    }
    column->addStretch(1);
    auto *scroll = PortalPageChrome::pageScroll();
    scroll->setWidget(list);
    auto *sheet = new AdminSheet(title, scroll, 0.65);
    for (qsizetype i = 0; i < buttons.size(); ++i)
        QObject::connect(buttons.at(i), &QAbstractButton::clicked, sheet, [sheet, i] { sheet->done(int(i) + 1); });
    const int answer = co_await showAdminSheet(context, sheet);
    if (answer < 1 || answer > rows.size())
        co_return std::nullopt;
    co_return rows.at(answer - 1);
}

QCoro::Task<int> showAdminSheet(QWidget *context, AdminSheet *sheet)
{
    return DialogService::current().showOnce(context, sheet);
}

QCoro::Task<std::optional<QJsonObject>> waitForSheetRow(QWidget *context, AdminSheet *sheet,
                                                       std::shared_ptr<std::optional<QJsonObject>> taken)
{
    // Awaited outside the condition: g++ 12 miscompiles a co_await inside one.
    const int answer = co_await showAdminSheet(context, sheet);
    if (answer != 1)
        co_return std::nullopt;
    co_return *taken;
}

} // namespace korvath

#include "admin_console/report_facts.h"

#include "admin_console/admin_fact.h"
#include "admin_console/reply_values.h"
#include "admin_console/section_heading.h"
#include "core/kit/card_surface.h"
#include "core/kit/text_block.h"
#include "core/text/display_text.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Past these a report is cut: deeper values read as one text, and no more than this many
// elements are made.
constexpr int reportMaxDepth = 8;
constexpr int reportMaxElements = 400;

// Builds the facts of a value into `out`, counting what it makes against the limit.
struct ReportBuilder
{
    QList<QWidget *> out;
    int made = 0;
    bool cut = false;

    bool room()
    {
        if (made < reportMaxElements)
            return true;
        cut = true;
        return false;
    }

    QWidget *textLine(const QString &text)
    {
        ++made;
        return new TextBlock(boundedDisplayText(text));
    }

    void build(const QJsonValue &value, int depth, QList<QWidget *> &into)
    {
        if (!room())
            return;
        if (depth > reportMaxDepth) {
            into.append(textLine(replyText(value)));
            return;
        }
        if (value.isArray()) {
            const QJsonArray array = value.toArray();
            if (array.isEmpty()) {
                into.append(textLine(u"اطلاعاتی ثبت نشده است."_s));
                return;
            }
            for (const QJsonValue &element : array) {
                if (!room())
                    return;
                auto *card = new CardSurface;
                ++made;
                QList<QWidget *> inner;
                build(element, depth + 1, inner);
                for (QWidget *widget : std::as_const(inner))
                    card->column()->addWidget(widget);
                into.append(card);
            }
            return;
        }
        if (!value.isObject()) {
            into.append(textLine(value.isNull() || value.isUndefined() ? u"اطلاعاتی ثبت نشده است."_s : replyValueText(value)));
            return;
        }
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (!room())
                return;
            const QString label = reportFactLabel(it.key());
            if (it.value().isObject() || it.value().isArray()) {
                if (!label.isEmpty()) {
                    into.append(new SectionHeading(label));
                    ++made;
                }
                build(it.value(), depth + 1, into);
                continue;
            }
            if (label.isEmpty() || it.value().isNull() || it.value().isUndefined())
                continue;
            const bool ltr = it.key() == u"id"_s || it.key() == u"userName"_s;
            into.append(new AdminFact(label, boundedDisplayText(reportFactText(it.key(), it.value())), ltr));
            ++made;
        }
    }
};

} // namespace

QList<QWidget *> reportFacts(const QJsonValue &value)
{
    ReportBuilder builder;
    builder.build(value, 0, builder.out);
    if (builder.cut)
        builder.out.append(new TextBlock(u"بخشی از گزارش نمایش داده نشد؛ گزارش بیش از اندازه بزرگ است."_s));
    return builder.out;
}

} // namespace korvath

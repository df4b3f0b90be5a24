/*
 * Builds a settings body by walking the field list rather than the value map, so the fields decide
 * what is sent and in which order. Objects and collection items go through settingPayload again
 * with their nested fields; other kinds are copied as they are. A wrong shape at any depth throws
 * out of the whole recursion, so the caller gets no partial body.
 */
#include "system_admin/setting_payload.h"

#include "admin_console/reply_values.h"
#include "core/net/portal_failure.h"
#include "core/text/ordered_json.h"

namespace korvath {

namespace {

[[noreturn]] void failMalformedSetting()
{
    throw PortalFailure(invalidReplyText());
}

} // namespace

OrderedJson settingPayload(const QList<ContentField> &fields, const ValueMap &values)
{
    OrderedJson payload = OrderedJson::object();
    for (const ContentField &field : fields) {
        if (!values.contains(field.key))
            continue;
        const ContentValue value = values.value(field.key);
        const std::string key = field.key.toStdString();
        if (field.kind == QLatin1String("object")) {
            const std::optional<ValueMap> nested = value.map();
            if (!nested)
                failMalformedSetting();
            payload[key] = settingPayload(field.fields, *nested);
        } else if (field.kind == QLatin1String("collection")) {
            const std::optional<ValueList> items = value.list();
            if (!items)
                failMalformedSetting();
            // Starting from array() sends an empty collection as [] instead of dropping its key.
            OrderedJson rebuilt = OrderedJson::array();
            for (qsizetype index = 0; index < items->size(); ++index) {
                const std::optional<ValueMap> item = items->at(index).map();
                if (!item)
                    failMalformedSetting();
                rebuilt.push_back(settingPayload(field.fields, *item));
            }
            payload[key] = std::move(rebuilt);
        } else {
            payload[key] = value.toOrderedJson();
        }
    }
    return payload;
}

} // namespace korvath

#pragma once

#include "admin_console/content_field.h"
#include "admin_console/content_value.h"
#include "core/text/ordered_json_fwd.h"

#include <QList>

namespace korvath {

// The body a settings form sends: only the form's own fields, in field order, with nested
// objects and collections rebuilt from their nested fields (so companion keys such as "id",
// "revision" or "<key>Label" stay out at every depth). A key absent from the map is left out;
// a key present with null is kept. The value map is not changed.
// An "object" value that is not a map, a "collection" that is not a list, or a collection
// item that is not a map raises the PortalFailure "پاسخ سرور معتبر نیست." (a definite
// failure: nothing was sent).
OrderedJson settingPayload(const QList<ContentField> &fields, const ValueMap &values);

} // namespace korvath

#pragma once

#include <QByteArrayView>

namespace korvath {

// Whether received bytes hold a whole document of their kind, read from the records a reader
// finds first at the file's two ends. Cheap: each reads its first bytes, its end (at most the
// last 64 KiB of a ZIP container, the last kilobyte of a PDF) and a few fixed records, never
// the whole body, so it runs where the bytes are. They catch a file cut short, which loses its
// end, not a file damaged inside.

// A ZIP container (a spreadsheet is one): it opens with an entry's local header, and its
// end-of-central-directory record (ZIP64's too, when that one stands in for it) is found, its
// comment reaching exactly to the end, and agrees with the file: one disk, as many entries on
// it as in all, at least one; the central directory starts with an entry's header and ends
// where the end records begin; its first entry's local header lies before it.
bool wholeZip(QByteArrayView bytes);

// A PDF: it opens with "%PDF-" and ends with "%%EOF" (only line ends and blanks after it, in
// its last kilobyte), which a "startxref" with the offset of a cross-reference table or stream
// before it closely precedes.
bool wholePdf(QByteArrayView bytes);

} // namespace korvath

#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace korvath::devserver {

// Bodies for replies that say "Content-Encoding: gzip", as a hostile or careless host sends
// them whatever the client asked for.

// The gzip form of the bytes.
QByteArray gzipped(QByteArrayView bytes);

// A gzip body that inflates to `inflated` zero bytes while only about a thousandth of that
// travels: 200 MiB arrive as some 200 KB. Made once for each size and kept; safe from any
// thread.
QByteArray gzipOfZeros(qint64 inflated);

} // namespace korvath::devserver

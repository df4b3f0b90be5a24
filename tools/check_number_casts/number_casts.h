#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace korvath::tools {

// A double read from outside (a JSON value's, a text's toDouble()) converted to an integer type
// outside the number readers: a value past the type (1e300, 2^63) makes the conversion undefined
// behaviour, and on x86 the type's lowest value. A number from outside becomes an integer only
// through the readers (jsonIntegerPartWithin and its kin), which bound it first.
//
// Refused: a conversion to an integer type (int, qint64, qsizetype, std::int64_t, unsigned…)
// written as a functional cast, a static_cast or a C-style cast, and a rounding to one (qRound,
// qRound64, qFloor, qCeil, std::lround and kin), whose operand calls toDouble() or names a
// double taken from one (`const double whole = std::trunc(value.toDouble());` and a double
// taken from that in turn) in the block that declares it. A conversion to a floating type, a
// comparison, and anything in a comment or a string pass.
struct NumberCastFinding
{
    QString file; // as the caller names it
    int line = 0; // 0: the file cannot be read
    QString target; // the integer type or the rounding function
    QString source; // "toDouble()" or the double's name

    QString describe() const;
};

// The conversions of one C++ source text (file left empty), in order.
QList<NumberCastFinding> numberCasts(const QString &source);

// Every such conversion in the .h and .cpp files under the given folders, each path relative to
// the root, but in the readers' files (relative to the root), which bound before they cast.
QList<NumberCastFinding> checkNumberCasts(const QString &root, const QStringList &readers, const QStringList &paths);

} // namespace korvath::tools

#pragma once

#include "core/kit/theme.h"

#include <QCoroTask>
#include <QList>
#include <QString>

class QVBoxLayout;
class QWidget;

namespace korvath {

class TextBlock;

// Small parts the corporate list and detail pages share.

// An empty column whose content corporateRefill replaces.
QWidget *corporateHolder();
// Drops the holder's old content (deleted later) and lays the new in its place.
void corporateRefill(QWidget *holder, const QList<QWidget *> &children);
// A bold title in a text style.
TextBlock *corporateTitle(const QString &text, TextStyle style);
// A load that had nothing to do.
QCoro::Task<> corporateNoLoad();

} // namespace korvath

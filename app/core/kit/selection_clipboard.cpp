#include "core/kit/selection_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace korvath {

namespace {

const QMimeData *standingIn = nullptr;

} // namespace

const QMimeData *SelectionClipboard::contents()
{
    if (standingIn)
        return standingIn;
    QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard->supportsSelection() ? clipboard->mimeData(QClipboard::Selection) : nullptr;
}

SelectionClipboard::StandIn::StandIn(const QString &text)
{
    m_data.setText(text);
    standingIn = &m_data;
}

SelectionClipboard::StandIn::~StandIn()
{
    if (standingIn == &m_data)
        standingIn = nullptr;
}

} // namespace korvath

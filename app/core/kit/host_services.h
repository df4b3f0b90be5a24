#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QVariant>

#include <optional>

namespace korvath {

// The host's file and network services on the session channel, as the application calls them.
// Each call is answered once; a channel error or a host without the method arrives as the
// channel's exception (PlatformException, MissingPluginException) unless said otherwise.

// "saveFile": the host's save dialog writes the bytes. True when saved, false when the user
// cancelled the dialog.
QCoro::Task<bool> saveFileThroughHost(QByteArray bytes, QString fileName, QString mimeType);

// What the host's open dialog offers: pictures ("pickImage") or documents ("pickDocument").
enum class HostPick { Image, Document };

// The host's open dialog. Its answer as the host sent it: the chosen file's full path, or a map
// of its "bytes" and "name", or nothing when the user cancelled. The caller's is the only copy,
// so that bytes it zeroes have no other holder.
QCoro::Task<QVariant> pickThroughHost(HostPick kind);

// "localNetworkProxy": the user's loopback proxy as "127.0.0.1:<port>" with a port from 1 to
// 65535, or none: no proxy, anything else in its place, a channel error or no handler.
QCoro::Task<std::optional<QString>> localNetworkProxy();

// The answer rule of localNetworkProxy, for any value the host sent.
std::optional<QString> loopbackProxyAnswer(const QVariant &answer);

} // namespace korvath

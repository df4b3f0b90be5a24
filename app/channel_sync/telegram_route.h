#pragma once

#include <QByteArray>
#include <QCoroTask>

#include <optional>

class QTcpSocket;

namespace korvath {

// The loopback proxy port that the desktop's Internet settings name ("127.0.0.1:" and a port
// from 1 to 65535), or none: connect directly then. A channel error or a host without the
// method counts as none.
QCoro::Task<std::optional<int>> desktopProxyPort();

// Opens a CONNECT tunnel to the Telegram Bot API host on a connection already open to the
// loopback proxy, and yields the bytes that arrived from the far side together with the
// proxy's reply; every later byte is read from the connection itself. The head must come
// within 10 s and 8,192 bytes and grant the tunnel; otherwise the connection is destroyed and
// RelayFailure is thrown. No credentials are sent.
QCoro::Task<QByteArray> connectTelegramProxy(QTcpSocket *connection);

} // namespace korvath

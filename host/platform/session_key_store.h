#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace korvath {

// The one secret key that seals the remembered session, kept in the user's Secret Service.
// Functions take everything by value: a lookup may outlive whoever started it.
class SessionKeyStore
{
public:
    static constexpr char defaultService[] = "lumeno.session-key.v1";
    static constexpr char entry[] = "session-key";

    struct Lookup
    {
        enum class Status {
            Found,       // key holds the key
            Missing,     // no usable key is stored (none, or not a key of the right size)
            Unavailable, // the store could not be asked
        };
        Status status = Status::Unavailable;
        QByteArray key;
    };

    static QCoro::Task<Lookup> read(QString service);
    // True when the store kept the key.
    static QCoro::Task<bool> store(QString service, QByteArray key);
    // True when no key is stored afterwards.
    static QCoro::Task<bool> remove(QString service);
};

} // namespace korvath

#include "core/kit/private_files.h"

#include "core/kit/host_services.h"
#include "core/net/byte_wipe.h"
#include "core/net/photo_decoder.h"
#include "core/net/portal_failure.h"
#include "core/state/work_under_way.h"

#include <QCoroFuture>
#include <QVariantMap>
#include <QtConcurrent>

#include <memory>
#include <variant>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// A checked file, or the text of the check that refused it (a PortalFailure does not cross
// threads by itself).
using PrivateFileCheck = std::variant<std::optional<PickedPrivateFile>, QString>;

// Lets go of a host's reply, zeroing the bytes a map reply carries.
void wipeReplyBytes(QVariant &reply)
{
    if (reply.typeId() != QMetaType::QVariantMap) {
        reply = QVariant();
        return;
    }
    QVariantMap map = reply.toMap();
    reply = QVariant();
    QByteArray bytes = map.take(u"bytes"_s).toByteArray();
    wipeBytes(bytes);
}

// The reply is the caller's only copy, so that refused bytes have no other holder and are
// zeroed where they lie.
PrivateFileCheck privateFileChecked(QVariant &reply, bool imageOnly)
{
    try {
        return privateFileFromReply(reply, imageOnly);
    } catch (const PortalFailure &failure) {
        wipeReplyBytes(reply);
        return failure.userMessage();
    }
}

} // namespace

QCoro::Task<std::optional<PickedPrivateFile>> pickPrivateFile(bool imageOnly)
{
    // What a page waits for while the host's dialog stands and the file is read.
    const WorkUnderWay::Scope underWay;
    QVariant reply = co_await pickThroughHost(imageOnly ? HostPick::Image : HostPick::Document);
    // Reading up to 8 MiB and decoding a picture whole take longer than a frame: off the UI
    // thread, on the photo decoder's pool. The reply moves into the task whole: an argument
    // would be copied once more on the way. The file comes back through a holder it is moved
    // out of, and the task lets go of the reply: a copy left in the future's results or in the
    // task, freed after the caller wiped its own, would leave the bytes unzeroed.
    // (A named future: g++ 12 mishandles temporaries with destructors inside co_await.)
    const auto holder = std::make_shared<PrivateFileCheck>();
    QFuture<void> checking = QtConcurrent::run(photoDecoderPool(), [reply = std::move(reply), imageOnly, holder]() mutable {
        *holder = privateFileChecked(reply, imageOnly);
        reply = QVariant();
    });
    co_await checking;
    PrivateFileCheck checked = std::move(*holder);
    if (const QString *refusal = std::get_if<QString>(&checked))
        throw PortalFailure(*refusal);
    co_return std::move(std::get<std::optional<PickedPrivateFile>>(checked));
}

} // namespace korvath

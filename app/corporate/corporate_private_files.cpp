#include "corporate/corporate_private_files.h"

#include "core/channel/session_channel.h"

namespace korvath {

using namespace Qt::StringLiterals;

QCoro::Task<std::optional<CorporatePickedFile>> pickCorporateFile(bool imageOnly)
{
    const QVariant reply = co_await sessionChannel().invokeMethod(imageOnly ? u"pickImage"_s : u"pickDocument"_s);
    co_return corporateFileFromReply(reply, imageOnly);
}

} // namespace korvath

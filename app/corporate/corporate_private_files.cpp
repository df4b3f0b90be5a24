#include "corporate/corporate_private_files.h"

#include "core/channel/session_channel.h"
#include "core/kit/host_services.h"
#include "core/net/portal_failure.h"

namespace korvath {

using namespace Qt::StringLiterals;

QCoro::Task<std::optional<CorporatePickedFile>> pickCorporateFile(bool imageOnly)
{
    const QVariant reply = co_await sessionChannel().invokeMethod(imageOnly ? u"pickImage"_s : u"pickDocument"_s);
    co_return corporateFileFromReply(reply, imageOnly);
}

QCoro::Task<bool> saveCorporateFile(QByteArray bytes, QString id, QString mimeType)
{
    const std::optional<QString> name = corporateSaveName(bytes.size(), id, mimeType);
    if (!name)
        throw PortalFailure(u"فایل دریافتی معتبر نیست."_s);
    co_return co_await saveFileThroughHost(std::move(bytes), *name, std::move(mimeType));
}

} // namespace korvath

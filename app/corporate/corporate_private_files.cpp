#include "corporate/corporate_private_files.h"

#include "core/kit/host_services.h"
#include "core/net/portal_failure.h"

namespace korvath {

using namespace Qt::StringLiterals;

QCoro::Task<bool> saveCorporateFile(QByteArray bytes, QString id, QString mimeType)
{
    const std::optional<QString> name = corporateSaveName(bytes.size(), id, mimeType);
    if (!name)
        throw PortalFailure(u"فایل دریافتی معتبر نیست."_s);
    co_return co_await saveFileThroughHost(std::move(bytes), *name, std::move(mimeType));
}

} // namespace korvath

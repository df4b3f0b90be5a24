#include "host/system_services.h"

#include "host/channel_errors.h"
#include "host/platform/file_dialogs.h"
#include "host/platform/host_platform.h"
#include "korvath/build_settings.h"

#include <QApplication>
#include <QCoroFuture>
#include <QFileInfo>
#include <QSaveFile>
#include <QSysInfo>
#include <QUrl>
#include <QtConcurrent>

namespace korvath {

namespace {

using namespace Qt::StringLiterals;

struct ExportType
{
    QLatin1StringView mime;
    QLatin1StringView extension;
    // The file type as the save dialog names it, in Persian like the rest of the client.
    const char16_t *description;
};

constexpr ExportType exportTypes[] = {
    {"image/jpeg"_L1, "jpg"_L1, u"تصویر JPEG"},
    {"image/png"_L1, "png"_L1, u"تصویر PNG"},
    {"text/calendar"_L1, "ics"_L1, u"تقویم"},
    {"application/pdf"_L1, "pdf"_L1, u"گزارش PDF"},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_L1, "xlsx"_L1, u"گزارش اکسل"},
};

const ExportType *exportTypeOf(const QString &mime)
{
    for (const ExportType &type : exportTypes) {
        if (mime == type.mime)
            return &type;
    }
    return nullptr;
}

bool isExportNameCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
}

// A link the channel may hand to the desktop: https, no line breaks or tabs, bounded.
std::optional<QString> linkText(const QVariant &argument, qsizetype minBytes)
{
    if (argument.typeId() != QMetaType::QString)
        return std::nullopt;
    QString link = argument.toString();
    const qsizetype bytes = link.toUtf8().size();
    if (bytes < minBytes || bytes > SystemServices::maxLinkBytes || !link.startsWith("https://"_L1))
        return std::nullopt;
    if (link.contains(u'\r') || link.contains(u'\n') || link.contains(u'\t'))
        return std::nullopt;
    return link;
}

// Written beside the target and moved over it: a failed write leaves an existing file as it was.
// A replaced file keeps its own mode (QSaveFile carries it over); a new private paper is
// readable by its owner alone, set before the first byte is written. No folder is made.
// Runs on a worker thread: it touches nothing but its arguments.
bool writeExport(const QString &path, const QByteArray &bytes, bool privatePaper)
{
    const bool ownerOnly = privatePaper && !QFileInfo::exists(path);
    QSaveFile file(path);
    bool saved = file.open(QIODevice::WriteOnly);
    if (saved && ownerOnly)
        saved = file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return saved && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

SystemServices::SystemServices(std::shared_ptr<HostPlatform> platform, QWidget *window)
    : m_platform(std::move(platform)), m_window(window)
{
}

QCoro::Task<bool> SystemServices::serve(MethodCall call, MethodResult result) const
{
    const QString &method = call.method;
    if (method == "saveFile"_L1) {
        // Nothing of this object is touched once the save is under way.
        auto saving = saveFile(std::move(call.arguments), std::move(result));
        co_await saving;
    } else if (method == "share"_L1) {
        share(call.arguments, result);
    } else if (method == "activateWindow"_L1) {
        activateWindow(result);
    } else if (method == "appInfo"_L1) {
        appInfo(result);
    } else if (method == "pickImage"_L1) {
        pickImage(result);
    } else if (method == "pickDocument"_L1) {
        pickDocument(result);
    } else if (method == "localNetworkProxy"_L1) {
        localNetworkProxy(result);
    } else if (method == "openLink"_L1) {
        openLink(call.arguments, result);
    } else {
        co_return false;
    }
    co_return true;
}

void SystemServices::share(const QVariant &argument, const MethodResult &result) const
{
    const auto link = linkText(argument, minShareBytes);
    if (!link) {
        answerError(result, invalidLink);
        return;
    }
    if (m_platform->share(m_window, *link))
        result.success();
    else
        answerError(result, shareUnavailable);
}

void SystemServices::activateWindow(const MethodResult &result) const
{
    m_platform->activateWindow(m_window);
    result.success();
}

void SystemServices::appInfo(const MethodResult &result) const
{
    // The system the program really runs on, so that no other system's installer is offered.
    QVariantMap identity;
    identity.insert(u"platform"_s, m_platform->systemName());
    identity.insert(u"architecture"_s, HostPlatform::architectureName(QSysInfo::buildCpuArchitecture()));
    identity.insert(u"version"_s, QString::fromLatin1(build::versionName));
    identity.insert(u"build"_s, int(build::buildNumber));
    result.success(identity);
}

QCoro::Task<> SystemServices::saveFile(QVariant argument, MethodResult result) const
{
    if (argument.typeId() != QMetaType::QVariantMap) {
        answerError(result, invalidExport);
        co_return;
    }
    const QVariantMap request = argument.toMap();
    const QVariant nameValue = request.value(u"filename"_s);
    const QVariant mimeValue = request.value(u"mime"_s);
    const QVariant bytesValue = request.value(u"bytes"_s);
    if (nameValue.typeId() != QMetaType::QString || mimeValue.typeId() != QMetaType::QString
        || bytesValue.typeId() != QMetaType::QByteArray) {
        answerError(result, invalidExport);
        co_return;
    }
    const QString name = nameValue.toString();
    QByteArray bytes = bytesValue.toByteArray();
    const ExportType *type = exportTypeOf(mimeValue.toString());
    const bool nameFits = name.toUtf8().size() <= maxExportNameBytes && name.startsWith("korvath-"_L1)
        && std::all_of(name.cbegin(), name.cend(), isExportNameCharacter);
    if (!nameFits || bytes.isEmpty() || bytes.size() > maxExportBytes || !type
        || !name.endsWith(u'.' + QString(type->extension))) {
        answerError(result, invalidExport);
        co_return;
    }

    // The frame keeps the platform: the window may close, and the channel go, while the dialog
    // is up.
    const std::shared_ptr<HostPlatform> platform = m_platform;
    const FileFilter filter{QString::fromUtf16(type->description), {u"*."_s + type->extension}};
    const auto choice = platform->fileDialogs().chooseSavePath(dialogOwner(), name, filter, QString(type->extension));
    switch (choice.outcome) {
    case FileDialogs::SaveChoice::Outcome::Cancelled:
        result.success(false);
        co_return;
    case FileDialogs::SaveChoice::Outcome::Failed:
        answerError(result, saveUnavailable);
        co_return;
    case FileDialogs::SaveChoice::Outcome::Chosen:
        break;
    }
    // Writing and syncing up to 32 MiB takes many frames: on a worker, answered back here.
    const bool privatePaper = name.startsWith("korvath-corporate-"_L1);
    QFuture<bool> writing = QtConcurrent::run(writeExport, choice.path, std::move(bytes), privatePaper);
    const bool saved = co_await writing;
    if (saved)
        result.success(true);
    else
        answerError(result, saveUnavailable);
}

void SystemServices::pickImage(const MethodResult &result) const
{
    const FileFilter filter{u"تصویرها"_s, {u"*.jpg"_s, u"*.jpeg"_s, u"*.png"_s, u"*.webp"_s}};
    const auto path = m_platform->fileDialogs().chooseOpenPath(dialogOwner(), filter);
    result.success(path ? QVariant(*path) : QVariant());
}

void SystemServices::pickDocument(const MethodResult &result) const
{
    const FileFilter filter{u"سندهای خصوصی"_s, {u"*.pdf"_s, u"*.jpg"_s, u"*.jpeg"_s, u"*.png"_s}};
    const auto path = m_platform->fileDialogs().chooseOpenPath(dialogOwner(), filter);
    result.success(path ? QVariant(*path) : QVariant());
}

void SystemServices::localNetworkProxy(const MethodResult &result) const
{
    const auto proxy = loopbackProxy(m_platform->proxySetting());
    result.success(proxy ? QVariant(*proxy) : QVariant());
}

void SystemServices::openLink(const QVariant &argument, const MethodResult &result) const
{
    const auto link = linkText(argument, 0);
    // Unpaired surrogates are the text that no UTF-8 encoding can carry.
    if (!link || !link->isValidUtf16()) {
        answerError(result, invalidLink);
        return;
    }
    if (m_platform->openLink(QUrl(*link)))
        result.success();
    else
        answerError(result, linkUnavailable);
}

QWidget *SystemServices::dialogOwner() const
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return m_window;
}

std::optional<QString> SystemServices::loopbackProxy(const QString &setting)
{
    QStringView text(setting);
    if (text.contains(u'=')) {
        // A per-protocol list: only its https entry counts.
        const qsizetype at = text.indexOf(u"https="_s);
        if (at < 0)
            return std::nullopt;
        text = text.mid(at + 6);
        const qsizetype end = text.indexOf(u';');
        if (end >= 0)
            text = text.left(end);
    }
    if (text.startsWith(u"http://"_s))
        text = text.mid(7);
    if (text.endsWith(u'/'))
        text.chop(1);
    const QLatin1StringView loopback("127.0.0.1:");
    if (!text.startsWith(loopback) || text.size() <= loopback.size())
        return std::nullopt;
    const QStringView digits = text.mid(loopback.size());
    if (!std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const uint port = digits.toUInt(&ok);
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return QString(loopback) + QString::number(port);
}

} // namespace korvath

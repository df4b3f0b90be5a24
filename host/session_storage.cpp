#include "host/session_storage.h"

#include "host/channel_errors.h"
#include "host/platform/host_platform.h"
#include "host/platform/sealed_box.h"

#include <QFile>

#include <filesystem>
#include <system_error>

namespace korvath {

namespace {

using namespace Qt::StringLiterals;

std::filesystem::path nativePath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The file's first whitespace-delimited word; empty for a missing or unreadable file. Reading
// stops one byte past the identity's length: a longer word is not an identity either way.
QByteArray firstWord(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray word;
    char c = 0;
    while (file.getChar(&c)) {
        if (isSpace(c)) {
            if (word.isEmpty())
                continue;
            break;
        }
        word.append(c);
        if (word.size() > SessionStorage::identityLength)
            break;
    }
    return word;
}

bool isIdentity(const QByteArray &word)
{
    if (word.size() != SessionStorage::identityLength)
        return false;
    return std::all_of(word.cbegin(), word.cend(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-';
    });
}

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Writes the blob to the temporary file and moves it onto the target. On failure the
// temporary file is removed and the target is as it was.
bool replaceWith(HostPlatform &platform, const QString &temporary, const QString &target, const QByteArray &sealed)
{
    QFile::remove(temporary); // left over by an interrupted write
    QFile file(temporary);
    bool good = file.open(QIODevice::WriteOnly | QIODevice::Truncate, ownerOnly)
        && file.write(sealed) == sealed.size() && platform.syncFile(file);
    file.close();
    good = good && file.error() == QFileDevice::NoError;
    if (good && platform.replaceFile(temporary, target))
        return true;
    QFile::remove(temporary);
    return false;
}

} // namespace

SessionStorage::SessionStorage(std::shared_ptr<HostPlatform> platform) : m_platform(std::move(platform)) {}

QCoro::Task<> SessionStorage::read(QString folder, MethodResult result) const
{
    // The frame keeps the platform: the channel may be torn down while the key store answers.
    const std::shared_ptr<HostPlatform> platform = m_platform;
    const QString path = folder + u"/session.bin"_s;
    std::error_code error;
    if (!std::filesystem::exists(nativePath(path), error)) {
        if (error)
            answerError(result, storageUnavailable);
        else
            result.success();
        co_return;
    }
    const std::uintmax_t size = std::filesystem::file_size(nativePath(path), error);
    if (error || size > std::uintmax_t(maxSealedBytes)) {
        answerError(result, storageUnavailable);
        co_return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        answerError(result, storageUnavailable);
        co_return;
    }
    // One byte more than allowed: a file that grew since its size was taken is refused too.
    const QByteArray sealed = file.read(maxSealedBytes + 1);
    const bool readWell = file.error() == QFileDevice::NoError && sealed.size() <= maxSealedBytes;
    file.close();
    if (!readWell) {
        answerError(result, storageUnavailable);
        co_return;
    }

    auto opening = platform->unprotect(sealed);
    std::optional<QByteArray> plain = co_await opening;
    if (!plain) {
        // Left in place: the application decides whether to clear it.
        answerError(result, storageUnavailable);
        co_return;
    }
    QString text = QString::fromUtf8(*plain);
    wipe(*plain);
    result.success(text);
    wipe(text);
}

QCoro::Task<> SessionStorage::write(QString folder, QVariant text, MethodResult result) const
{
    const std::shared_ptr<HostPlatform> platform = m_platform;
    if (text.typeId() != QMetaType::QString) {
        answerError(result, storageUnavailable);
        co_return;
    }
    QByteArray plain = text.toString().toUtf8();
    if (plain.size() > maxTextBytes || !platform->createStorageFolder(folder)) {
        wipe(plain);
        answerError(result, storageUnavailable);
        co_return;
    }

    auto sealing = platform->protect(plain);
    const std::optional<QByteArray> sealed = co_await sealing;
    wipe(plain);
    if (!sealed) {
        answerError(result, storageUnavailable);
        co_return;
    }
    if (replaceWith(*platform, folder + u"/session.tmp"_s, folder + u"/session.bin"_s, *sealed))
        result.success();
    else
        answerError(result, storageUnavailable);
}

void SessionStorage::clear(const QString &folder, const MethodResult &result) const
{
    std::error_code error;
    std::filesystem::remove(nativePath(folder + u"/session.bin"_s), error);
    if (error)
        answerError(result, storageUnavailable);
    else
        result.success();
}

void SessionStorage::predictionIdentity(const QString &folder, const MethodResult &result) const
{
    const QString path = folder + u"/prediction-id.txt"_s;
    const QByteArray word = firstWord(path);
    if (isIdentity(word)) {
        result.success(QString::fromLatin1(word));
        return;
    }

    const std::optional<QString> identity = m_platform->newIdentity();
    if (!identity || identity->size() != identityLength) {
        answerError(result, storageUnavailable);
        return;
    }
    // Its own result does not matter: the write below fails without the folder.
    m_platform->createStorageFolder(folder);
    const QByteArray bytes = identity->toLatin1();
    QFile file(path);
    bool good = file.open(QIODevice::WriteOnly | QIODevice::Truncate, ownerOnly) && file.setPermissions(ownerOnly)
        && file.write(bytes) == bytes.size() && m_platform->syncFile(file);
    file.close();
    good = good && file.error() == QFileDevice::NoError;
    if (good)
        result.success(*identity);
    else
        answerError(result, storageUnavailable);
}

} // namespace korvath

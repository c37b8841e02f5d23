#include "RegFileStorage.h"

#include "RegFile.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace RegFile {

namespace {

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

// The file a save replaces: the target of a symbolic link, so that the link survives.
QByteArray replacedFile(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    char resolved[PATH_MAX];
    struct stat status {};
    if (::lstat(encoded.constData(), &status) == 0 && S_ISLNK(status.st_mode)
        && ::realpath(encoded.constData(), resolved))
        return QByteArray(resolved);
    return encoded;
}

QByteArray folderOf(const QByteArray& file)
{
    const qsizetype slash = file.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : file.first(slash);
}

QByteArray temporaryPrefix(const QByteArray& file)
{
    return '.' + file.mid(file.lastIndexOf('/') + 1) + ".tmp-";
}

void syncFolder(const QByteArray& folder)
{
    const FileDescriptor fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid())
        ::fsync(fd.get());
}

} // namespace

std::optional<StoreLock> StoreLock::acquire(const QString& storePath, std::chrono::milliseconds patience)
{
    const QByteArray lockPath = QFile::encodeName(storePath) + ".lock";
    FileDescriptor fd(::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid())
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    auto pause = std::chrono::microseconds(50);
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(2000));
    }
    return StoreLock(std::move(fd));
}

StoreFile readStoreFile(const QString& path)
{
    // O_NONBLOCK: a FIFO put in the store's place must not hang the program.
    const FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid())
        return {errno == ENOENT ? StoreFile::Missing : StoreFile::Unreadable, {}};
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > MaxFileSize)
        return {StoreFile::Unreadable, {}};
    QByteArray bytes(MaxFileSize + 1, Qt::Uninitialized);
    qsizetype total = 0;
    while (total < bytes.size()) {
        const ssize_t got = ::read(fd.get(), bytes.data() + total, size_t(bytes.size() - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {StoreFile::Unreadable, {}};
        if (got == 0)
            break;
        total += got;
    }
    if (total > MaxFileSize)
        return {StoreFile::Unreadable, {}};
    bytes.truncate(total);
    return {StoreFile::Read, bytes};
}

bool replaceStoreFile(const QString& path, const QByteArray& bytes)
{
    const QByteArray target = replacedFile(path);
    const QByteArray folder = folderOf(target);
    QByteArray temporary = folder + '/' + temporaryPrefix(target) + "XXXXXX";
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.valid())
        return false;

    struct stat existing {};
    const mode_t mode = ::stat(target.constData(), &existing) == 0 ? existing.st_mode & 07777 : 0600;
    const bool written = ::fchmod(fd.get(), mode) == 0 && writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    if (!fd.close() || !written || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    syncFolder(folder);
    return true;
}

void removeStaleTemporaries(const QString& path)
{
    const QByteArray target = replacedFile(path);
    const QByteArray folder = folderOf(target);
    const QByteArray prefix = temporaryPrefix(target);
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith(prefix) && name.size() == prefix.size() + 6)
            ::unlinkat(::dirfd(dir), name.constData(), 0);
    }
    ::closedir(dir);
}

} // namespace RegFile

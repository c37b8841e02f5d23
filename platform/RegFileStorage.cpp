#include "RegFileStorage.h"

#include "RegFile.h"
#include "TimedFileLock.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace RegFile {

namespace {

// As many as the kernel follows before it gives up with ELOOP.
constexpr int MaxLinkHops = 40;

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

QByteArray folderOf(const QByteArray& file)
{
    const qsizetype slash = file.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : file.first(slash);
}

QByteArray temporaryPrefix(const QByteArray& file)
{
    return '.' + file.mid(file.lastIndexOf('/') + 1) + ".tmp-";
}

// $XDG_RUNTIME_DIR when it is an absolute path to a folder of this user's that nobody else
// may write; empty otherwise.
QByteArray privateRuntimeFolder()
{
    const QByteArray folder = qgetenv("XDG_RUNTIME_DIR");
    struct stat status {};
    if (!folder.startsWith('/') || ::stat(folder.constData(), &status) != 0 || !S_ISDIR(status.st_mode)
        || status.st_uid != ::geteuid() || (status.st_mode & 022) != 0)
        return {};
    return folder;
}

// The file's path with its folder resolved: links, "." and ".." gone. The file itself is
// already past its links (storeFileBehind); its folder may be missing, and then the path
// stays as it is.
QByteArray canonicalPath(const QByteArray& file)
{
    const qsizetype slash = file.lastIndexOf('/');
    char resolved[PATH_MAX];
    if (::realpath(folderOf(file).constData(), resolved) == nullptr)
        return file;
    const QByteArray folder(resolved);
    return (folder == "/" ? QByteArray() : folder) + '/' + file.mid(slash + 1);
}

void syncFolder(const QByteArray& folder)
{
    const FileDescriptor fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid())
        ::fsync(fd.get());
}

} // namespace

QByteArray storeFileBehind(const QString& path)
{
    // Followed by hand rather than by realpath(), which gives nothing for a dangling link.
    QByteArray file = QFile::encodeName(path);
    for (int hops = 0; hops < MaxLinkHops; ++hops) {
        struct stat status {};
        if (::lstat(file.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
            return file;
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(file.constData(), target.data(), size_t(target.size()));
        if (length <= 0 || length >= target.size())
            return file;
        target.truncate(length);
        file = target.startsWith('/') ? target : folderOf(file) + '/' + target;
    }
    return file; // a loop of links: reading it fails, so nothing is written
}

QByteArray storeLockPath(const QString& storePath)
{
    const QByteArray runtimeFolder = privateRuntimeFolder();
    if (runtimeFolder.isEmpty())
        return QFile::encodeName(storePath) + ".lock";
    const QByteArray file = canonicalPath(storeFileBehind(storePath));
    const QByteArray hash = QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex().left(32);
    return runtimeFolder + "/Corvale-Varnex-store-" + hash + ".lock";
}

bool isNoStoreFile(const QByteArray& file)
{
    struct stat status {};
    if (::stat(file.constData(), &status) != 0)
        return errno != ENOENT;
    return !S_ISREG(status.st_mode);
}

// Two bytes of the lock file: the store itself, and a gate taken before it and let go
// once the store is held. Whoever waits for the store holds the gate meanwhile, so the
// holder, back for its next save, queues behind the waiter instead of taking the store
// again before the waiter wakes: two instances saving at once take turns.
std::optional<StoreLock> StoreLock::acquire(const QString& storePath, std::chrono::milliseconds patience)
{
    constexpr off_t Gate = 0;
    constexpr off_t Store = 1;
    const QByteArray lockPath = storeLockPath(storePath);
    FileDescriptor fd(::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid())
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    if (!lockByteUntil(fd.get(), Gate, deadline))
        return std::nullopt;
    const bool held = lockByteUntil(fd.get(), Store, deadline);
    unlockByte(fd.get(), Gate);
    if (!held)
        return std::nullopt;
    return StoreLock(std::move(fd));
}

StoreFile readStoreFile(const QByteArray& file)
{
    // O_NONBLOCK: a FIFO put in the store's place must not hang the program.
    const FileDescriptor fd(::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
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

bool replaceStoreFile(const QByteArray& target, const QByteArray& bytes)
{
    const QByteArray folder = folderOf(target);
    QByteArray temporary = folder + '/' + temporaryPrefix(target) + "XXXXXX";
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.valid())
        return false;

    struct stat existing {};
    const mode_t mode = ::stat(target.constData(), &existing) == 0 ? existing.st_mode & 07777 : 0600;
    // Keeping the mode is a courtesy: file systems that keep no modes (FAT, some FUSE
    // mounts) refuse it, and the save goes on with the temporary file's own.
    (void)::fchmod(fd.get(), mode);
    const bool written = writeAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
    if (!fd.close() || !written || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    syncFolder(folder);
    return true;
}

void removeStaleTemporaries(const QByteArray& target)
{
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

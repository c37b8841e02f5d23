#include "platform/posix/RegFileStorage.h"

#include "platform/RegFile.h"
#include "platform/posix/TimedFileLock.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace RegFile {

namespace {

// As many as the kernel follows before it gives up with ELOOP.
constexpr int MaxLinkHops = 40;

// The lock file's bytes: two locked ones, then the recorded temporary's name and a newline.
constexpr off_t GateByte = 0;
constexpr off_t StoreByte = 1;
constexpr off_t RecordOffset = 2;

constexpr int TemporarySuffixLength = 6;
constexpr int TemporaryNameAttempts = 100;
constexpr QByteArrayView TemporarySuffixAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool writeAll(int fd, const QByteArray& bytes, off_t offset)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), offset + done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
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

QByteArray randomTemporaryName(const QByteArray& target)
{
    QByteArray name = temporaryPrefix(target);
    for (int i = 0; i < TemporarySuffixLength; ++i)
        name += TemporarySuffixAlphabet[QRandomGenerator::system()->bounded(int(TemporarySuffixAlphabet.size()))];
    return name;
}

// The name a record holds when it is one this program wrote for a save of `target`; empty
// for anything else, such as a record cut short or one naming a path outside the folder.
QByteArray recordedName(const QByteArray& target, const QByteArray& record)
{
    const QByteArray prefix = temporaryPrefix(target);
    if (record.size() != prefix.size() + TemporarySuffixLength + 1 || !record.startsWith(prefix)
        || !record.endsWith('\n'))
        return {};
    QByteArray name = record.chopped(1);
    for (const char c : name.sliced(prefix.size())) {
        if (!TemporarySuffixAlphabet.contains(c))
            return {};
    }
    return name;
}

struct Temporary {
    QByteArray path;
    FileDescriptor fd;
};

// A new file in the target's folder, recorded in the lock before it exists. A name that is
// taken is never recorded, and a record naming a file this call did not create is cleared.
std::optional<Temporary> createTemporary(const QByteArray& target, StoreLock& lock)
{
    const QByteArray folder = folderOf(target);
    for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
        const QByteArray path = folder + '/' + randomTemporaryName(target);
        struct stat existing {};
        if (::lstat(path.constData(), &existing) == 0)
            continue;
        if (errno != ENOENT)
            return std::nullopt;
        if (!lock.recordTemporary(path.sliced(folder.size() + 1))) {
            lock.clearTemporary();
            return std::nullopt;
        }
        FileDescriptor fd(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.valid())
            return Temporary{path, std::move(fd)};
        const int error = errno;
        lock.clearTemporary();
        if (error != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

// $XDG_RUNTIME_DIR when it is an absolute path to a folder of this user's that nobody else
// may write; empty otherwise.
QByteArray privateRuntimeFolder()
{
    QByteArray folder = qgetenv("XDG_RUNTIME_DIR");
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

FileStamp stampOf(const struct stat& status)
{
    return {quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size),
            qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

bool stillStamped(const QByteArray& path, const FileStamp& stamp)
{
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0 && S_ISREG(status.st_mode) && stampOf(status) == stamp;
}

constexpr int KeptCopyNames = 100;

// A new file holding `bytes`, synced; false when the name is taken or anything fails.
bool writeNewFile(const QByteArray& path, const QByteArray& bytes, bool& nameTaken)
{
    FileDescriptor fd(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    nameTaken = !fd.valid() && errno == EEXIST;
    if (!fd.valid())
        return false;
    const bool written = writeAll(fd.get(), bytes, 0) && ::fsync(fd.get()) == 0;
    if (!fd.close() || !written) {
        ::unlink(path.constData());
        return false;
    }
    return true;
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
std::optional<StoreLock> StoreLock::acquire(const QString& storePath, std::chrono::milliseconds patience,
                                            bool* heldByAnother)
{
    const QByteArray lockPath = storeLockPath(storePath);
    FileDescriptor fd(::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (heldByAnother)
        *heldByAnother = fd.valid();
    if (!fd.valid())
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    if (!lockByteUntil(fd.get(), GateByte, deadline))
        return std::nullopt;
    const bool held = lockByteUntil(fd.get(), StoreByte, deadline);
    unlockByte(fd.get(), GateByte);
    if (!held)
        return std::nullopt;
    return StoreLock(std::move(fd));
}

bool StoreLock::recordTemporary(const QByteArray& name)
{
    return ::ftruncate(fd_.get(), RecordOffset) == 0 && writeAll(fd_.get(), name + '\n', RecordOffset)
           && ::fdatasync(fd_.get()) == 0;
}

QByteArray StoreLock::recordedTemporary() const
{
    QByteArray record(NAME_MAX + 2, Qt::Uninitialized);
    qsizetype total = 0;
    while (total < record.size()) {
        const ssize_t got = ::pread(fd_.get(), record.data() + total, size_t(record.size() - total),
                                    RecordOffset + total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        total += got;
    }
    record.truncate(total);
    return record;
}

// Not synced: a clearing lost in a crash leaves a record of a name that was renamed away
// or removed, and the next save finds nothing there to remove.
void StoreLock::clearTemporary()
{
    (void)::ftruncate(fd_.get(), RecordOffset);
}

StoreFile readStoreFile(const QByteArray& file)
{
    // O_NONBLOCK: a FIFO put in the store's place must not hang the program.
    const FileDescriptor fd(::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid())
        return {errno == ENOENT ? StoreFile::Missing : StoreFile::Unreadable, {}, {}};
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > MaxFileSize)
        return {StoreFile::Unreadable, {}, {}};
    QByteArray bytes(MaxFileSize + 1, Qt::Uninitialized);
    qsizetype total = 0;
    while (total < bytes.size()) {
        const ssize_t got = ::read(fd.get(), bytes.data() + total, size_t(bytes.size() - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {StoreFile::Unreadable, {}, {}};
        if (got == 0)
            break;
        total += got;
    }
    if (total > MaxFileSize)
        return {StoreFile::Unreadable, {}, {}};
    bytes.truncate(total);
    return {StoreFile::Read, bytes, stampOf(status)};
}

bool replaceStoreFile(const QByteArray& target, const QByteArray& bytes, StoreLock& lock)
{
    std::optional<Temporary> temporary = createTemporary(target, lock);
    if (!temporary)
        return false;

    struct stat existing {};
    const mode_t mode = ::stat(target.constData(), &existing) == 0 ? existing.st_mode & 07777 : 0600;
    // Keeping the mode is a courtesy: file systems that keep no modes (FAT, some FUSE
    // mounts) refuse it, and the save goes on with the temporary file's own.
    (void)::fchmod(temporary->fd.get(), mode);
    const bool written = writeAll(temporary->fd.get(), bytes, 0) && ::fsync(temporary->fd.get()) == 0;
    if (!temporary->fd.close() || !written || ::rename(temporary->path.constData(), target.constData()) != 0) {
        ::unlink(temporary->path.constData());
        lock.clearTemporary();
        return false;
    }
    syncFolder(folderOf(target));
    lock.clearTemporary();
    return true;
}

QByteArray keepCopyOfStore(const QByteArray& file, const QByteArray& bytes, const FileStamp& stamp)
{
    if (!stillStamped(file, stamp))
        return {};
    for (int attempt = 1; attempt <= KeptCopyNames; ++attempt) {
        QByteArray copy = file + ".bak" + (attempt == 1 ? QByteArray() : '-' + QByteArray::number(attempt));
        if (::link(file.constData(), copy.constData()) == 0) {
            // The link is of whatever lies at `file` now: it must still be the file read.
            if (stillStamped(copy, stamp)) {
                syncFolder(folderOf(file));
                return copy;
            }
            ::unlink(copy.constData());
            return {};
        }
        if (errno == EEXIST)
            continue;
        bool nameTaken = false;
        if (writeNewFile(copy, bytes, nameTaken)) {
            if (stillStamped(file, stamp)) {
                syncFolder(folderOf(file));
                return copy;
            }
            ::unlink(copy.constData());
            return {};
        }
        if (!nameTaken)
            return {};
    }
    return {};
}

void removeRecordedTemporary(const QByteArray& target, StoreLock& lock)
{
    const QByteArray record = lock.recordedTemporary();
    if (record.isEmpty())
        return;
    const QByteArray name = recordedName(target, record);
    const FileDescriptor folder(::open(folderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status {};
    if (!name.isEmpty() && folder.valid()
        && ::fstatat(folder.get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)
        && status.st_uid == ::geteuid())
        ::unlinkat(folder.get(), name.constData(), 0);
    lock.clearTemporary();
}

} // namespace RegFile

// The journal's Linux side: its file under the user's state folder, written with O_APPEND
// and made durable with fdatasync, the entries' proofs by statx, the folder's key by its
// file system's identity, and the mark in /tmp that other users' runs see.
#include "platform/RenameJournal.h"

#include "platform/EntryNames.h"
#include "platform/ProgramFolders.h"
#include "platform/RenameJournalFile.h"
#include "platform/posix/FileDescriptor.h"
#include "platform/posix/PosixFolder.h"

#include <QCryptographicHash>
#include <QFile>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

QByteArray folderOf(const QByteArray& path)
{
    return path.left(path.lastIndexOf('/'));
}

} // namespace

namespace journalfile {

// Gives an empty array for a refused or unreadable file just as for an empty one, so a caller
// cannot tell these apart.
QByteArray readOwn(const QByteArray& path, qint64 longest)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO put at this name; the checks below then
    // look at what was opened, not at the path, which could change in between.
    const FileDescriptor file(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
        || info.st_size > longest)
        return {};
    return readUpTo(file.get(), qsizetype(info.st_size));
}

// On failure the handle is invalid and `whyNot` holds the reason. lastError() reads errno, so it
// has to run before any call that could change it.
SystemHandle openOwn(const QByteArray& path, QString& whyNot)
{
    const QByteArray folder = folderOf(path);
    if (!makeOwnFolder(folder)) {
        struct stat seen {};
        if (::lstat(folder.constData(), &seen) == 0)
            errno = S_ISLNK(seen.st_mode) ? ELOOP : EPERM; // not a folder of this user's own
        else
            ::mkdir(folder.constData(), 0700); // its errno says why (read-only, full, ...)
        whyNot = lastError(folder);
        return {};
    }
    // With O_APPEND each write lands at the file's current end, so neither the offset size() moves
    // nor a truncate() leaves a gap before the next entry.
    FileDescriptor file(
        ::open(path.constData(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    struct stat info {};
    if (!file.valid()) {
        whyNot = lastError(path);
        return {};
    }
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        // Set by hand: when fstat succeeds and the file is merely of the wrong kind or owner,
        // errno says nothing about it.
        errno = EPERM;
        whyNot = lastError(path);
        return {};
    }
    return SystemHandle(file.release());
}

bool append(const SystemHandle& file, const QByteArray& bytes)
{
    return writeAll(fdOf(file), bytes);
}

bool truncate(const SystemHandle& file, qint64 size)
{
    return ::ftruncate(fdOf(file), size) == 0;
}

// Moves the file offset to the end, which append() does not depend on. -1 when the seek fails.
qint64 size(const SystemHandle& file)
{
    return ::lseek(fdOf(file), 0, SEEK_END);
}

// Covers the bytes and the file's new length, but not its name in the folder: a newly created file
// needs syncFolderOf() too.
bool sync(const SystemHandle& file)
{
    return ::fdatasync(fdOf(file)) == 0;
}

QString lastError(const QByteArray& path)
{
    return QFile::decodeName(path) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

void syncFolderOf(const QByteArray& path)
{
    const FileDescriptor folder(::open(folderOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid())
        ::fsync(folder.get());
}

// The new bytes reach the disk under `aside` before the rename, so a crash leaves either the old
// content or the whole new one at `path`. Both names must be on one file system, or the rename
// fails. True does not promise that the folder's own sync succeeded.
bool replace(const QByteArray& path, const QByteArray& aside, const QByteArray& bytes)
{
    const FileDescriptor file(::open(aside.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.valid() || !writeAll(file.get(), bytes) || ::fdatasync(file.get()) != 0
        || ::rename(aside.constData(), path.constData()) != 0) {
        ::unlink(aside.constData());
        return false;
    }
    syncFolderOf(path);
    return true;
}

void remove(const QByteArray& path)
{
    ::unlink(path.constData());
}

// In /tmp itself (not $TMPDIR, which differs between sudo, cron and a session), owned by
// the user whose steps are in flight, holding nothing else.
QByteArray inFlightMarkFor(const QByteArray& folderKey)
{
    return folderKey.isEmpty() ? QByteArray() : "/tmp/Corvale-steps-" + folderKey;
}

// O_EXCL leaves whatever already has the name untouched, another user's mark included. Failure is
// not reported.
void setOwnMark(const QByteArray& mark)
{
    if (!mark.isEmpty())
        if (const int made = ::open(mark.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            made >= 0)
            ::close(made);
}

// lstat judges the entry itself, so a symbolic link at this name is left alone, as is another
// user's mark.
void clearOwnMark(const QByteArray& mark)
{
    struct stat info {};
    if (!mark.isEmpty() && ::lstat(mark.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
        ::unlink(mark.constData());
}

} // namespace journalfile

// Device, inode and file type must agree; permissions may differ, so a chmod from 0644 to 0600
// keeps the entry the same. As a freed inode number can be given out again, the first further
// evidence that both proofs hold then decides alone: birth time, generation, or else modification
// time.
bool EntryProof::isSameEntryAs(const EntryProof& other) const
{
    if (device != other.device || inode != other.inode || (mode & S_IFMT) != (other.mode & S_IFMT))
        return false;
    // Zero in both parts means the birth time is unknown. Where both sides know it, an edit that
    // changes the modification time does not matter.
    if ((bornSeconds || bornNanoseconds) && (other.bornSeconds || other.bornNanoseconds))
        return bornSeconds == other.bornSeconds && bornNanoseconds == other.bornNanoseconds;
    if (generation && other.generation)
        return generation == other.generation;
    // The weakest evidence: a rename keeps this time, but writing to the file changes it, and the
    // entry then counts as another.
    return modifiedSeconds == other.modifiedSeconds && modifiedNanoseconds == other.modifiedNanoseconds;
}

std::optional<EntryProof> entryProofAt(const Folder& folder, const QByteArray& name)
{
    return entryProofAt(fdOf(folder), name);
}

// Describes a symbolic link itself, not its target. A name that cannot be recorded and a failed
// statx both give nullopt.
std::optional<EntryProof> entryProofAt(int directoryFd, const QByteArray& name)
{
    if (!isRecordableName(name))
        return std::nullopt;
    struct statx info {};
    if (::statx(directoryFd, name.constData(), AT_SYMLINK_NOFOLLOW,
                STATX_TYPE | STATX_MODE | STATX_INO | STATX_NLINK | STATX_SIZE | STATX_UID | STATX_BTIME | STATX_MTIME,
                &info)
        != 0)
        return std::nullopt;
    EntryProof proof;
    proof.device = quint64(makedev(info.stx_dev_major, info.stx_dev_minor));
    proof.inode = info.stx_ino;
    // The mask says what the file system really supplied; without this bit the birth time is not
    // to be used.
    if (info.stx_mask & STATX_BTIME) {
        proof.bornSeconds = info.stx_btime.tv_sec;
        proof.bornNanoseconds = info.stx_btime.tv_nsec;
    }
    proof.mode = info.stx_mode;
    proof.links = info.stx_nlink;
    proof.size = info.stx_size;
    proof.owner = info.stx_uid;
    proof.modifiedSeconds = info.stx_mtime.tv_sec;
    proof.modifiedNanoseconds = info.stx_mtime.tv_nsec;
    // Only where the birth time cannot tell: it costs an open of the entry.
    if (!(info.stx_mask & STATX_BTIME))
        proof.generation = inodeGeneration(directoryFd, name.constData(), info.stx_ino);
    return proof;
}

// Hashes a text such as "type ef53 uuid-id 1a:2b inode 2" and keeps 32 hex digits, or 128 bits, of
// the result. Changing that text in any way changes the keys, and with them the names of the
// marks. Empty when the folder cannot be identified.
QByteArray folderJournalKey(const Folder& folder)
{
    const int directoryFd = fdOf(folder);
    struct statx info {};
    struct statfs fileSystem {};
    if (directoryFd < 0 || ::statx(directoryFd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO, &info) != 0
        || !S_ISDIR(info.stx_mode) || ::fstatfs(directoryFd, &fileSystem) != 0)
        return {};
    constexpr long ext = 0xEF53;
    constexpr long btrfs = 0x9123683E;
    const long type = long(fileSystem.f_type);
    int idWords[2];
    std::memcpy(idWords, &fileSystem.f_fsid, sizeof idWords);
    QByteArray identity = "type " + QByteArray::number(qint64(type), 16);
    // An id with both words zero identifies nothing, so even these two types then fall back to the
    // path.
    if ((type == ext || type == btrfs) && (idWords[0] || idWords[1])) {
        identity += " uuid-id " + QByteArray::number(quint32(idWords[0]), 16) + ':'
                    + QByteArray::number(quint32(idWords[1]), 16);
    } else {
        // Elsewhere the statfs id is made from the device number, or is zero: the folder is
        // known by where it is (as the kernel names the open folder, whatever path was given).
        char place[PATH_MAX + 1];
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(directoryFd);
        const ssize_t size = ::readlink(link.constData(), place, PATH_MAX);
        // The kernel may name a folder outside the reachable tree without a leading slash; such a
        // place identifies nothing. readlink adds no terminating zero, hence the explicit size
        // below.
        if (size <= 0 || place[0] != '/')
            return {};
        identity += " at " + QByteArray(place, size);
    }
    identity += " inode " + QByteArray::number(quint64(info.stx_ino), 16);
    return QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex().left(32);
}

QByteArray RenameJournal::inFlightMarkOf(const Folder& folder)
{
    return journalfile::inFlightMarkFor(folderJournalKey(folder));
}

// Only the mark's owner counts, never its content. Nullopt stands for no mark, one of this user's
// own, and a folder without a key alike.
std::optional<QString> RenameJournal::anotherUsersStepsIn(const Folder& folder)
{
    const QByteArray mark = inFlightMarkOf(folder);
    struct stat info {};
    if (mark.isEmpty() || ::lstat(mark.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid == ::geteuid())
        return std::nullopt;
    // getpwuid's result lies in storage its next call may overwrite, so the name is copied at
    // once. A user id without an account is shown as its number.
    const passwd* account = ::getpwuid(info.st_uid);
    return account && account->pw_name ? QString::fromLocal8Bit(account->pw_name) : QString::number(info.st_uid);
}

/*
 * Builds, on Linux, the identities by which an entry is known again, and the clock readings that
 * tell entries born before a moment from later ones. entryIdentity and directoryIdentity both go
 * through identityAt, which takes device, inode and birth time from one statx call; for an entry
 * without a birth time, fingerprintOf adds the inode's generation or a digest of its attributes.
 * takeCreationCutoff waits for the coarse clock to pass a start, and createdBeforeOrUnknown
 * compares births with the moment it returns.
 */
#include "platform/EntryIdentity.h"

#include "platform/posix/PosixFolder.h"

#include <QCryptographicHash>
#include <QtEndian>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <time.h>

namespace {

constexpr long ExtMagic = 0xEF53;

// Tagged so that a generation and a digest of times never compare equal by chance of kind.
quint64 fingerprintOf(int directoryFd, const char* name, const struct statx& info)
{
    // A known generation is never 0 here, since inodeGeneration sets bit 32: generation 5 ends up
    // as 0x8000000100000005. Only 0, for unknown, falls through to the digest.
    if (const quint64 generation = inodeGeneration(directoryFd, name, info.stx_ino))
        return generation | (quint64(1) << 63);
    // The fields fill the 40 bytes without gaps and in a fixed byte order, so equal facts give
    // equal digests. The change time is among them, so a mere chmod gives another fingerprint.
    char facts[40];
    qToLittleEndian<quint64>(info.stx_size, facts);
    qToLittleEndian<qint64>(info.stx_mtime.tv_sec, facts + 8);
    qToLittleEndian<quint32>(info.stx_mtime.tv_nsec, facts + 16);
    qToLittleEndian<qint64>(info.stx_ctime.tv_sec, facts + 20);
    qToLittleEndian<quint32>(info.stx_ctime.tv_nsec, facts + 28);
    qToLittleEndian<quint32>(info.stx_mode, facts + 32);
    qToLittleEndian<quint32>(info.stx_uid, facts + 36);
    const QByteArray digest = QCryptographicHash::hash(QByteArrayView(facts, sizeof facts), QCryptographicHash::Sha256);
    // Bit 63 is cleared to mark a digest, and bit 0 is set so that the result is never 0.
    return (qFromLittleEndian<quint64>(digest.constData()) & ~(quint64(1) << 63)) | 1;
}

std::optional<EntryIdentity> identityAt(int directoryFd, const char* name, int flags, bool wantDirectory)
{
    struct statx info {};
    if (::statx(directoryFd, name, flags | AT_SYMLINK_NOFOLLOW,
                STATX_TYPE | STATX_MODE | STATX_UID | STATX_INO | STATX_BTIME | STATX_SIZE | STATX_MTIME | STATX_CTIME,
                &info)
            != 0
        || (wantDirectory && !S_ISDIR(info.stx_mode)))
        return std::nullopt;
    EntryIdentity identity;
    identity.device = static_cast<quint64>(makedev(info.stx_dev_major, info.stx_dev_minor));
    identity.inode = info.stx_ino;
    // statx leaves this bit out when the file system has no birth time to give.
    if (info.stx_mask & STATX_BTIME) {
        identity.bornSeconds = info.stx_btime.tv_sec;
        identity.bornNanoseconds = info.stx_btime.tv_nsec;
    }
    // A folder's own times change with every rename inside it: it is known by device, inode
    // and birth alone.
    if (!wantDirectory && !(info.stx_mask & STATX_BTIME))
        identity.fingerprint = fingerprintOf(directoryFd, name, info);
    return identity;
}

} // namespace

quint64 inodeGeneration(int directoryFd, const char* name, quint64 inode)
{
    struct statfs fs {};
    if (::fstatfs(directoryFd, &fs) != 0 || static_cast<long>(fs.f_type) != ExtMagic)
        return 0;
    // Looking before opening keeps devices, pipes and links from being opened at all, and an inode
    // other than the caller's ends the matter early.
    struct stat before {};
    if (::fstatat(directoryFd, name, &before, AT_SYMLINK_NOFOLLOW) != 0
        || !(S_ISREG(before.st_mode) || S_ISDIR(before.st_mode)) || quint64(before.st_ino) != inode)
        return 0;
    // The name may have changed hands since the look above: O_NOFOLLOW refuses a link, and
    // O_NONBLOCK keeps a pipe from holding up the open.
    const int fd = ::openat(directoryFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int generation = 0;
    struct stat opened {};
    // The generation counts only if the file actually opened has the expected inode and device.
    const bool known = ::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0 && ::fstat(fd, &opened) == 0
                       && quint64(opened.st_ino) == inode && opened.st_dev == before.st_dev;
    ::close(fd);
    // Zero is also a generation; kept apart from "none" by the high bit.
    return known ? (quint64(quint32(generation)) | (quint64(1) << 32)) : 0;
}

bool keepsBirthTimes(const Folder& folder)
{
    const int directoryFd = fdOf(folder);
    struct statx info {};
    // With AT_EMPTY_PATH the empty name stands for the open folder itself.
    return directoryFd >= 0 && ::statx(directoryFd, "", AT_EMPTY_PATH, STATX_BTIME, &info) == 0
           && (info.stx_mask & STATX_BTIME);
}

std::optional<EntryIdentity> entryIdentity(const Folder& folder, const QByteArray& name)
{
    const int directoryFd = fdOf(folder);
    // A slash would lead through another folder, and a zero byte would end the name early for
    // statx.
    if (name.isEmpty() || name.contains('\0') || name.contains('/'))
        return std::nullopt;
    return identityAt(directoryFd, name.constData(), 0, false);
}

std::optional<EntryIdentity> directoryIdentity(const Folder& folder)
{
    const int directoryFd = fdOf(folder);
    if (directoryFd < 0)
        return std::nullopt;
    return identityAt(directoryFd, "", AT_EMPTY_PATH, true);
}

bool directoryReadGivesEntryInodes(const Folder& folder)
{
    const int directoryFd = fdOf(folder);
    constexpr long ext = ExtMagic;
    constexpr long xfs = 0x58465342;
    constexpr long tmpfs = 0x01021994;
    struct statfs info {};
    if (::fstatfs(directoryFd, &info) != 0)
        return false;
    const long type = static_cast<long>(info.f_type);
    // A fixed list decides, not a trial: a type not on it, or a failed fstatfs, counts as no. The
    // ext value is shared by ext2, ext3 and ext4.
    return type == ext || type == xfs || type == tmpfs;
}

namespace {

bool before(const timespec& a, const timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

} // namespace

CreationCutoffStart startCreationCutoff()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return {static_cast<qint64>(now.tv_sec), static_cast<qint64>(now.tv_nsec)};
}

CreationCutoff takeCreationCutoff()
{
    return takeCreationCutoff(startCreationCutoff());
}

// File systems stamp births from the kernel's coarse clock (or a finer one, never earlier):
// once the coarse clock reads later than the fine clock did after the last entry that counts
// was born, every later birth is stamped at that reading or after.
CreationCutoff takeCreationCutoff(const CreationCutoffStart& start)
{
    const timespec now{static_cast<time_t>(start.seconds), static_cast<long>(start.nanoseconds)};
    timespec coarse{};
    for (;;) {
        ::clock_gettime(CLOCK_REALTIME_COARSE, &coarse);
        // The reading must be strictly later, because createdBeforeOrUnknown is strict too: an
        // entry born exactly at the start still falls before the cutoff. With a start of 10.0005
        // s, a coarse reading of 10.000 s waits on, and one of 10.004 s becomes the cutoff.
        if (before(now, coarse))
            break;
        const timespec pause{0, 100000};
        ::nanosleep(&pause, nullptr);
    }
    return {static_cast<qint64>(coarse.tv_sec), static_cast<quint32>(coarse.tv_nsec)};
}

bool createdBeforeOrUnknown(const EntryIdentity& entry, const CreationCutoff& cutoff)
{
    // Both zero means no known birth time, so true is no proof that the entry is older.
    if (entry.bornSeconds == 0 && entry.bornNanoseconds == 0)
        return true;
    return entry.bornSeconds != cutoff.seconds ? entry.bornSeconds < cutoff.seconds
                                               : entry.bornNanoseconds < cutoff.nanoseconds;
}

bool clockPastCutoff(const CreationCutoff& cutoff)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // A clock exactly at the cutoff already counts as past it.
    return !before(now, {static_cast<time_t>(cutoff.seconds), static_cast<long>(cutoff.nanoseconds)});
}

/*
 * Identifies directory entries by device, inode and birth time, and marks moments on the clock
 * that part older births from newer ones. Both identity lookups go through one statx call, and the
 * birth time stays zero when the file system reports none. A fence starts from a clock reading and
 * is finished by waiting until the coarse clock has passed it; identities can then be compared
 * with the fence.
 */
#include "platform/EntryIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <time.h>

namespace {

std::optional<EntryIdentity> identityAt(int directoryFd, const char* name, int flags, bool wantDirectory)
{
    struct statx info {};
    // A symbolic link is looked at itself, not its target; a failed call and a wrong kind of entry
    // both give nothing.
    if (::statx(directoryFd, name, flags | AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO | STATX_BTIME, &info) != 0
        || (wantDirectory && !S_ISDIR(info.stx_mode)))
        return std::nullopt;
    EntryIdentity identity;
    identity.device = static_cast<quint64>(makedev(info.stx_dev_major, info.stx_dev_minor));
    identity.inode = info.stx_ino;
    if (info.stx_mask & STATX_BTIME) {
        identity.bornSeconds = info.stx_btime.tv_sec;
        identity.bornNanoseconds = info.stx_btime.tv_nsec;
    }
    return identity;
}

} // namespace

std::optional<EntryIdentity> entryIdentity(int directoryFd, const QByteArray& name)
{
    // A NUL would cut the name short as a C string, and a slash could lead the lookup out of this
    // directory.
    if (name.isEmpty() || name.contains('\0') || name.contains('/'))
        return std::nullopt;
    return identityAt(directoryFd, name.constData(), 0, false);
}

std::optional<EntryIdentity> directoryIdentity(int directoryFd)
{
    // AT_FDCWD is negative too, and with an empty path it would identify the working directory.
    if (directoryFd < 0)
        return std::nullopt;
    return identityAt(directoryFd, "", AT_EMPTY_PATH, true);
}

bool directoryReadGivesEntryInodes(int directoryFd)
{
    constexpr long ext = 0xEF53;
    constexpr long xfs = 0x58465342;
    constexpr long tmpfs = 0x01021994;
    struct statfs info {};
    if (::fstatfs(directoryFd, &info) != 0)
        return false;
    const long type = static_cast<long>(info.f_type);
    return type == ext || type == xfs || type == tmpfs;
}

namespace {

bool before(const timespec& a, const timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

} // namespace

BirthFenceStart startBirthFence()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return {static_cast<qint64>(now.tv_sec), static_cast<qint64>(now.tv_nsec)};
}

BirthFence takeBirthFence()
{
    return takeBirthFence(startBirthFence());
}

// File systems stamp births from the kernel's coarse clock (or a finer one, never earlier):
// once the coarse clock reads later than the fine clock did after the last entry that counts
// was born, every later birth is stamped at that reading or after.
BirthFence takeBirthFence(const BirthFenceStart& start)
{
    const timespec now{static_cast<time_t>(start.seconds), static_cast<long>(start.nanoseconds)};
    timespec coarse{};
    for (;;) {
        ::clock_gettime(CLOCK_REALTIME_COARSE, &coarse);
        // Strictly later: for a start of 10 s 5000000 ns, a coarse reading of 10 s 4000000 ns
        // waits again, and 10 s 8000000 ns becomes the fence.
        if (before(now, coarse))
            break;
        const timespec pause{0, 100000};
        ::nanosleep(&pause, nullptr);
    }
    return {static_cast<qint64>(coarse.tv_sec), static_cast<quint32>(coarse.tv_nsec)};
}

bool bornBeforeOrUnknown(const EntryIdentity& entry, const BirthFence& fence)
{
    if (entry.bornSeconds == 0 && entry.bornNanoseconds == 0)
        return true;
    // An entry born exactly at the fence counts as new.
    return entry.bornSeconds != fence.seconds ? entry.bornSeconds < fence.seconds
                                              : entry.bornNanoseconds < fence.nanoseconds;
}

bool clockPastFence(const BirthFence& fence)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return !before(now, {static_cast<time_t>(fence.seconds), static_cast<long>(fence.nanoseconds)});
}

#include "platform/EntryIdentity.h"

#include "platform/windows/WideNames.h"

#include <windows.h>

namespace {

struct Moment {
    qint64 seconds = 0;
    quint32 nanoseconds = 0;
};

Moment momentOf(quint64 ticks)
{
    Moment moment;
    unixTimeOf(ticks, moment.seconds, moment.nanoseconds);
    return moment;
}

EntryIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    EntryIdentity identity;
    identity.device = info.dwVolumeSerialNumber;
    identity.inode = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    // NTFS's file index holds the record's sequence number too: a new file given a freed
    // record has another index. The creation time is kept besides, as Linux keeps births.
    const Moment born = momentOf(ticksOf(info.ftCreationTime));
    identity.bornSeconds = born.seconds;
    identity.bornNanoseconds = born.nanoseconds;
    return identity;
}

quint64 preciseNow()
{
    FILETIME now{};
    ::GetSystemTimePreciseAsFileTime(&now);
    return ticksOf(now);
}

// What file systems stamp a creation with: the system time as of the last clock tick.
quint64 coarseNow()
{
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    return ticksOf(now);
}

bool before(qint64 aSeconds, qint64 aNanoseconds, qint64 bSeconds, qint64 bNanoseconds)
{
    return aSeconds != bSeconds ? aSeconds < bSeconds : aNanoseconds < bNanoseconds;
}

} // namespace

std::optional<EntryIdentity> entryIdentity(const Folder& folder, const QByteArray& name)
{
    const std::optional<BY_HANDLE_FILE_INFORMATION> info = entryInformation(folder, name);
    if (!info)
        return std::nullopt;
    return identityOf(*info);
}

std::optional<EntryIdentity> directoryIdentity(const Folder& folder)
{
    const std::optional<BY_HANDLE_FILE_INFORMATION> info = fileInformation(handleOf(folder));
    if (!info)
        return std::nullopt;
    // By its volume and index alone: NTFS's index carries the record's sequence number, which
    // tells a new folder from an old one, while a folder's creation time is not kept as a
    // file's is everywhere (Wine gives a folder's last change of its entries).
    EntryIdentity identity = identityOf(*info);
    identity.bornSeconds = 0;
    identity.bornNanoseconds = 0;
    return identity;
}

bool keepsBirthTimes(const Folder& folder)
{
    // NTFS, ReFS, FAT and exFAT all keep a creation time.
    return folder.isOpen();
}

bool directoryReadGivesEntryInodes(const Folder&)
{
    return false;
}

CreationCutoffStart startCreationCutoff()
{
    const Moment now = momentOf(preciseNow());
    return {now.seconds, now.nanoseconds};
}

CreationCutoff takeCreationCutoff()
{
    return takeCreationCutoff(startCreationCutoff());
}

// Once the coarse clock creations are stamped from reads later than the fine clock did when
// the cutoff was started, every later creation is stamped at that reading or after.
CreationCutoff takeCreationCutoff(const CreationCutoffStart& start)
{
    for (;;) {
        const Moment coarse = momentOf(coarseNow());
        if (before(start.seconds, start.nanoseconds, coarse.seconds, coarse.nanoseconds))
            return {coarse.seconds, coarse.nanoseconds};
        ::Sleep(1);
    }
}

bool createdBeforeOrUnknown(const EntryIdentity& entry, const CreationCutoff& fence)
{
    if (entry.bornSeconds == 0 && entry.bornNanoseconds == 0)
        return true;
    return before(entry.bornSeconds, entry.bornNanoseconds, fence.seconds, fence.nanoseconds);
}

bool clockPastCutoff(const CreationCutoff& fence)
{
    const Moment now = momentOf(preciseNow());
    return !before(now.seconds, now.nanoseconds, fence.seconds, fence.nanoseconds);
}

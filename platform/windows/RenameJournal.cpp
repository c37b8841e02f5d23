#include "platform/RenameJournal.h"

#include "platform/EntryIdentity.h"
#include "platform/FolderRunLock.h"
#include "platform/windows/WideNames.h"

#include <QCryptographicHash>
#include <windows.h>

// On Windows every rename is one call that never replaces (MoveFileExW), so no rename of
// the program's takes two steps. The journal that would record a renumbering's stays under
// temporary names is not kept here yet: it records nothing, and a renumbering that would
// need temporary names takes none (TwoStepMoves), as where no journal can be written.

namespace {

constexpr quint32 KindMask = 0170000; // the kind bits, as st_mode has them
constexpr quint32 Directory = 0040000;
constexpr quint32 RegularFile = 0100000;
constexpr quint32 Link = 0120000;

// 100-nanosecond ticks between 1601 and 1970.
constexpr qint64 TicksTo1970 = 116444736000000000LL;

void setTime(const FILETIME& time, qint64& seconds, quint32& nanoseconds)
{
    const qint64 ticks = qint64((quint64(time.dwHighDateTime) << 32) | time.dwLowDateTime) - TicksTo1970;
    seconds = ticks / 10000000;
    nanoseconds = quint32((ticks % 10000000) * 100);
}

} // namespace

bool EntryProof::isSameEntryAs(const EntryProof& other) const
{
    if (device != other.device || inode != other.inode || (mode & KindMask) != (other.mode & KindMask))
        return false;
    if ((bornSeconds || bornNanoseconds) && (other.bornSeconds || other.bornNanoseconds))
        return bornSeconds == other.bornSeconds && bornNanoseconds == other.bornNanoseconds;
    return modifiedSeconds == other.modifiedSeconds && modifiedNanoseconds == other.modifiedNanoseconds;
}

std::optional<EntryProof> entryProofAt(const Folder& folder, const QByteArray& name)
{
    const std::optional<std::wstring> path = entryPathIn(folder, name);
    if (!path)
        return std::nullopt;
    const SystemHandle entry = openToLookAt(*path);
    const std::optional<BY_HANDLE_FILE_INFORMATION> info = fileInformation(handleOf(entry));
    if (!info)
        return std::nullopt;
    EntryProof proof;
    proof.device = info->dwVolumeSerialNumber;
    proof.inode = (quint64(info->nFileIndexHigh) << 32) | info->nFileIndexLow;
    setTime(info->ftCreationTime, proof.bornSeconds, proof.bornNanoseconds);
    proof.mode = (info->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? Link
                 : (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)   ? Directory
                                                                         : RegularFile;
    proof.links = info->nNumberOfLinks;
    proof.size = (quint64(info->nFileSizeHigh) << 32) | info->nFileSizeLow;
    setTime(info->ftLastWriteTime, proof.modifiedSeconds, proof.modifiedNanoseconds);
    return proof;
}

// The volume's serial number and the folder's file index: the same for every path to the
// folder, and when its disk is plugged in again under another letter.
QByteArray folderJournalKey(const Folder& folder)
{
    const std::optional<BY_HANDLE_FILE_INFORMATION> info = fileInformation(handleOf(folder));
    if (!info)
        return {};
    const QByteArray identity = "volume " + QByteArray::number(quint32(info->dwVolumeSerialNumber), 16) + " index "
                                + QByteArray::number((quint64(info->nFileIndexHigh) << 32) | info->nFileIndexLow, 16);
    return QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex().left(32);
}

RenameJournal::RenameJournal(const FolderRunLock&, const Folder&, const QString&)
{
}

RenameJournal::~RenameJournal() = default;

std::optional<RenameJournal::StepId> RenameJournal::begin(const JournalStep&)
{
    return std::nullopt;
}

std::vector<RenameJournal::StepId> RenameJournal::beginAll(const std::vector<JournalStep>&)
{
    return {};
}

void RenameJournal::notePlaceholder(StepId, const EntryProof&)
{
}

void RenameJournal::end(StepId)
{
}

std::vector<JournalStep> RenameJournal::unfinished() const
{
    return {};
}

void RenameJournal::compact()
{
}

QByteArray RenameJournal::pathFor(const QByteArray&)
{
    return {};
}

std::optional<QString> RenameJournal::anotherUsersStepsIn(const Folder&)
{
    return std::nullopt;
}

QByteArray RenameJournal::inFlightMarkOf(const Folder&)
{
    return {};
}

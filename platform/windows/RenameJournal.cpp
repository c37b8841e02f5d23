// The Windows build keeps no journal. MoveFileExW renames without ever replacing in one call,
// so the designed rename never takes two steps; what would need a record is a renumbering
// whose entries pass through temporary names, and without one it is refused, saying why.
#include "platform/RenameJournal.h"

#include "platform/EntryIdentity.h"

namespace {

constexpr const char* NoJournal = "this build keeps no record of renames in two steps";

} // namespace

bool EntryProof::isSameEntryAs(const EntryProof& other) const
{
    return device == other.device && inode == other.inode && bornSeconds == other.bornSeconds
           && bornNanoseconds == other.bornNanoseconds && modifiedSeconds == other.modifiedSeconds
           && modifiedNanoseconds == other.modifiedNanoseconds;
}

// No proof is taken where nothing is recorded.
std::optional<EntryProof> entryProofAt(const Folder&, const QByteArray&)
{
    return std::nullopt;
}

QByteArray folderJournalKey(const Folder& folder)
{
    const std::optional<EntryIdentity> identity = directoryIdentity(folder);
    if (!identity)
        return {};
    return QByteArray::number(identity->device, 16).rightJustified(16, '0')
           + QByteArray::number(identity->inode, 16).rightJustified(16, '0');
}

RenameJournal::RenameJournal(const FolderRunLock&, const Folder&, const QString& folderPath)
    : whyNot_(QString::fromLatin1(NoJournal)), folderPath_(folderPath.toUtf8())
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

#include "app/runs/UndoKeeper.h"

#include "app/runs/OfferedUndo.h"
#include "app/runs/RemainingUndo.h"
#include "platform/Folder.h"
#include "platform/EntryIdentity.h"

#include <optional>
#include <utility>

UndoKeeper::KeptUndo UndoKeeper::take()
{
    return {std::exchange(kept_, nullptr), std::exchange(keptFile_, 0)};
}

void UndoKeeper::keepRun(std::shared_ptr<const UndoSource> record, quint64 runNumber)
{
    if (!record || record->isEmpty() || runNumber < keptNumber_)
        return;
    kept_ = std::move(record);
    keptNumber_ = runNumber;
    // Not kept on disk, the undo still holds for the session.
    keptFile_ = 0;
    if (kept_->folder().inode != 0)
        keptFile_ = saveKept(runNumber, {});
}

// The save yields: a run started in one of its yields may finish there and keep its own
// record, which then stays the kept one, with its own file. The record being written is held
// here until the save is over, whatever is kept meanwhile.
UndoFile UndoKeeper::saveKept(quint64 runNumber, UndoFileToReplace replacing)
{
    const std::shared_ptr<const UndoSource> saving = kept_;
    const UndoFile file = saveUndoOf(*saving, replacing, betweenChunks_);
    return keptNumber_ == runNumber && kept_ == saving ? file : keptFile_;
}

void UndoKeeper::keepRest(const KeptUndo& undone, std::shared_ptr<const UndoSource> rest, quint64 runNumber)
{
    if (!rest || rest->isEmpty() || runNumber < keptNumber_)
        return;
    const bool whole = rest == undone.record;
    kept_ = std::move(rest);
    keptNumber_ = runNumber;
    keptFile_ = whole ? undone.file : 0;
    if (!whole)
        keptFile_ = saveKept(runNumber, {false, undone.file});
}

void UndoKeeper::forgetUndone(const KeptUndo& undone)
{
    forgetUndo(undone.record->folder(), undone.file);
}

void UndoKeeper::offerSaved(const QString& folderPath, quint64 runNumber)
{
    const Folder folder = Folder::open(folderPath);
    const std::optional<EntryIdentity> identity = folder.isOpen() ? directoryIdentity(folder) : std::nullopt;
    if (!identity || (kept_ && kept_->folder() == *identity))
        return;
    QString note;
    std::optional<CheckedUndo> checked = checkUndo(*identity, &note);
    if (!note.isEmpty())
        qWarning("%s", qPrintable(note));
    if (!checked || checked->count == 0)
        return;
    keptFile_ = checked->file;
    kept_ = std::make_shared<const OfferedUndo>(std::move(*checked), folderPath);
    keptNumber_ = runNumber;
}

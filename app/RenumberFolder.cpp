/*
 * Renames entries within one open folder without replacing anything, and keeps a journal step for
 * each temporary name from before the entry moves there until it has left.
 */
#include "RenumberFolder.h"

#include "NoReplaceRename.h"
#include "RenameJournal.h"

bool RenumberFolder::rename(const QByteArray& from, const QByteArray& to)
{
    return renameNoReplace(fd_, from, to, journal_);
}

bool RenumberFolder::recordTemporary(const QByteArray& own, const QByteArray& temporary, const QByteArray& target)
{
    // With no journal recording, the caller leaves its cycle closed and nothing moves.
    if (!journal_ || !journal_->isRecording())
        return false;
    const std::optional<EntryProof> entry = entryProofAt(fd_, own);
    if (!entry)
        return false;
    const std::optional<RenameJournal::StepId> step = journal_->begin(
        {JournalStep::Kind::TemporaryName, 0, *entry, own, target, temporary, {}});
    if (!step)
        return false;
    steps_.insert(temporary, *step);
    return true;
}

void RenumberFolder::forgetTemporary(const QByteArray& temporary)
{
    // A name whose recording failed is forgotten too, and has no step.
    if (const auto step = steps_.constFind(temporary); step != steps_.cend()) {
        journal_->end(step.value());
        steps_.erase(step);
    }
}

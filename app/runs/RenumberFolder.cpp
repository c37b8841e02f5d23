/*
 * Renames members of a folder without replacing anything, and holds the journal step of each
 * temporary name from recordTemporaries until forgetTemporary ends it.
 */
#include "app/runs/RenumberFolder.h"

#include "platform/NoReplaceRename.h"
#include "platform/RenameJournal.h"

bool RenumberFolder::rename(const QByteArray& from, const QByteArray& to)
{
    return renameNoReplace(folder_, from, to, journal_);
}

bool RenumberFolder::recordTemporaries(const std::vector<TemporaryMove>& moves)
{
    if (!journal_ || !journal_->isRecording())
        return false;
    std::vector<JournalStep> steps;
    steps.reserve(moves.size());
    for (const TemporaryMove& move : moves) {
        // Proofs are all gathered before beginAll, so one entry without a proof refuses the whole
        // batch with nothing yet recorded.
        const std::optional<EntryProof> entry = entryProofAt(folder_, move.own);
        if (!entry)
            return false;
        steps.push_back({JournalStep::Kind::TemporaryName, 0, *entry, move.own, move.target, move.temporary, {}});
    }
    const std::vector<RenameJournal::StepId> ids = journal_->beginAll(steps);
    if (ids.size() != moves.size())
        return false;
    for (std::size_t k = 0; k < moves.size(); ++k)
        steps_.insert(moves[k].temporary, ids[k]);
    return true;
}

void RenumberFolder::forgetTemporary(const QByteArray& temporary)
{
    // A name with no step held, such as one already forgotten, is passed over, so a second call
    // ends nothing twice.
    if (const auto step = steps_.constFind(temporary); step != steps_.cend()) {
        journal_->end(step.value());
        steps_.erase(step);
    }
}

#include "platform/InterruptedRenames.h"

#include "platform/NoReplaceRename.h"
#include "platform/RenameJournal.h"
#include "platform/StepNames.h"

namespace {

// How a recorded step's names stand now.
struct Names {
    std::optional<EntryProof> from;
    std::optional<EntryProof> to;
    std::optional<EntryProof> via;
    bool fromIsEntry = false;
    bool toIsEntry = false;
    bool viaIsEntry = false;
};

Names look(const Folder& folder, const JournalStep& step)
{
    Names now;
    now.from = entryProofAt(folder, step.from);
    now.to = entryProofAt(folder, step.to);
    now.via = entryProofAt(folder, step.via);
    now.fromIsEntry = now.from && now.from->isSameEntryAs(step.entry);
    now.toIsEntry = now.to && now.to->isSameEntryAs(step.entry);
    now.viaIsEntry = now.via && now.via->isSameEntryAs(step.entry);
    return now;
}

enum class Verdict { Finished, Nothing, TryAgain };

struct Finisher {
    const Folder& folder;
    RenameJournal& journal;
    std::vector<RecoveredStep>& done;

    void say(RecoveredStep::Outcome outcome, const QByteArray& from, const QByteArray& to)
    {
        done.push_back({outcome, from, to});
    }

    // The file was linked as `to` and `from` not yet removed, or was being removed by way of
    // `via`. `to` was free when the step was recorded and `via` is a private name, so the
    // entry under either is there by the step. Never by the link count: links made or
    // dropped outside the folder (a backup's `cp -al`) change it meanwhile.
    Verdict hardLinkMove(const JournalStep& step)
    {
        const Names now = look(folder, step);
        if (now.fromIsEntry && now.toIsEntry && !now.via) {
            switch (removeNameOf(folder, step.from, step.entry, step.via)) {
            case Removal::Removed:
                say(RecoveredStep::Outcome::Completed, step.from, step.to);
                return Verdict::Finished;
            case Removal::NotThatEntry:
                return Verdict::Finished;
            case Removal::Failed:
                return Verdict::TryAgain;
            }
        }
        if (now.viaIsEntry && now.fromIsEntry != now.toIsEntry) {
            if (!removeAsideName(folder, step.via, step.entry))
                return Verdict::TryAgain;
            if (now.toIsEntry)
                say(RecoveredStep::Outcome::Completed, step.from, step.to);
            else
                say(RecoveredStep::Outcome::PutBack, step.to, step.from);
            return Verdict::Finished;
        }
        if (now.viaIsEntry && !now.from && !now.to) {
            if (!putBackAsideName(folder, step.via, step.from, step.entry))
                return Verdict::TryAgain;
            say(RecoveredStep::Outcome::PutBack, step.to, step.from);
            return Verdict::Finished;
        }
        return Verdict::Nothing;
    }

    // `to` was claimed by a placeholder and `from` not yet renamed over it. The placeholder
    // is known by the identity it got when it was made (exclusively), as recorded then, and
    // only while it still has it, empty. A step killed before that record, or whose record
    // was lost, carries no proof: whatever has the name now may be anybody's (another program
    // may have made it since), so it is left alone, and said so.
    Verdict placeholderMove(const JournalStep& step)
    {
        const Names now = look(folder, step);
        if (!now.fromIsEntry)
            return Verdict::Nothing;
        if (!step.placeholder) {
            if (now.to)
                say(RecoveredStep::Outcome::LeftWithoutProof, step.from, step.to);
            return Verdict::Nothing;
        }
        const auto isPlaceholder = [&step](const std::optional<EntryProof>& proof) {
            return proof && proof->isSameEntryAs(*step.placeholder) && proof->size == 0
                   && proof->modifiedSeconds == step.placeholder->modifiedSeconds
                   && proof->modifiedNanoseconds == step.placeholder->modifiedNanoseconds;
        };
        if (isPlaceholder(now.to) && !now.via) {
            switch (removeNameOf(folder, step.to, *now.to, step.via)) {
            case Removal::Removed:
                say(RecoveredStep::Outcome::Removed, step.from, step.to);
                return Verdict::Finished;
            case Removal::NotThatEntry:
                return Verdict::Finished;
            case Removal::Failed:
                return Verdict::TryAgain;
            }
        }
        if (isPlaceholder(now.via)) {
            if (!removeAsideName(folder, step.via, *now.via))
                return Verdict::TryAgain;
            say(RecoveredStep::Outcome::Removed, step.from, step.to);
            return Verdict::Finished;
        }
        return Verdict::Nothing;
    }

    // The entry was on its way through the temporary name `via` to `to`.
    Verdict temporaryName(const JournalStep& step)
    {
        const Names now = look(folder, step);
        if (!now.viaIsEntry || now.fromIsEntry || now.toIsEntry)
            return Verdict::Nothing;
        if (renameNoReplace(folder, step.via, step.to, &journal)) {
            say(RecoveredStep::Outcome::Completed, step.from, step.to);
            return Verdict::Finished;
        }
        if (renameNoReplace(folder, step.via, step.from, &journal)) {
            say(RecoveredStep::Outcome::PutBack, step.to, step.from);
            return Verdict::Finished;
        }
        // Both taken meanwhile: never a photo left hidden.
        for (int n = 2; n < 2 + VisibleNamesTried; ++n) {
            const QByteArray visible = visibleNameOf(step.from, n);
            if (renameNoReplace(folder, step.via, visible, &journal)) {
                say(RecoveredStep::Outcome::BroughtOut, step.from, visible);
                return Verdict::Finished;
            }
        }
        say(RecoveredStep::Outcome::LeftAsItIs, step.from, step.via);
        return Verdict::Finished;
    }
};

} // namespace

QByteArray visibleNameOf(const QByteArray& own, int n)
{
    const qsizetype dot = own.lastIndexOf('.');
    const qsizetype at = dot > 0 ? dot : own.size();
    return own.left(at) + " (" + QByteArray::number(n) + ')' + own.mid(at);
}

std::vector<RecoveredStep> finishInterruptedSteps(const Folder& folder, RenameJournal& journal)
{
    std::vector<RecoveredStep> done;
    const std::vector<JournalStep> steps = journal.unfinished();
    if (steps.empty()) {
        journal.compact(); // a file that says nothing (a run killed as it made it) goes
        return done;
    }
    Finisher finisher{folder, journal, done};
    // Newest first: a later step on the same entry (an undo of a rename, the second phase of
    // a renumber) explains the names it left before an earlier step is looked at.
    for (auto step = steps.crbegin(); step != steps.crend(); ++step) {
        Verdict verdict = Verdict::Nothing;
        switch (step->kind) {
        case JournalStep::Kind::HardLinkMove:
            verdict = finisher.hardLinkMove(*step);
            break;
        case JournalStep::Kind::PlaceholderMove:
            verdict = finisher.placeholderMove(*step);
            break;
        case JournalStep::Kind::TemporaryName:
            verdict = finisher.temporaryName(*step);
            break;
        }
        if (verdict != Verdict::TryAgain)
            journal.end(step->id);
    }
    journal.compact();
    return done;
}

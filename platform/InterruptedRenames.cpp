#include "platform/InterruptedRenames.h"

#include "platform/NoReplaceRename.h"
#include "platform/RenameJournal.h"
#include "platform/StepNames.h"

#include <algorithm>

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

// The members of the groups a killed run was renaming together, by their tag: where one of a
// group has reached its new name, those still under their old names follow it, each only
// while its old name shows the entry recorded and its new name is free. A name one member
// waits for may be another group's member's old name (a renumbering's chain): the groups are
// gone through again while that frees names. A group none of whose members moved stays as
// it is, together under the old names.
struct RecordedGroup {
    QByteArray tag;
    std::vector<const JournalStep*> members;
    bool tryAgain = false; // a member could not follow now: the record stays for the next run
};

std::vector<RecordedGroup> recordedGroups(const std::vector<JournalStep>& steps)
{
    std::vector<RecordedGroup> groups;
    for (const JournalStep& step : steps) {
        if (step.kind != JournalStep::Kind::GroupMember)
            continue;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&step](const RecordedGroup& g) { return g.tag == step.via; });
        if (group == groups.end())
            group = groups.insert(groups.end(), RecordedGroup{step.via, {}, false});
        group->members.push_back(&step);
    }
    return groups;
}

bool showsEntry(const Folder& folder, const QByteArray& name, const EntryProof& entry)
{
    const std::optional<EntryProof> at = entryProofAt(folder, name);
    return at && at->isSameEntryAs(entry);
}

// Where a member of the group has reached its new name, those still under their old names
// follow it; whether any did.
bool followTheMoved(const Folder& folder, RenameJournal& journal, RecordedGroup& group,
                    std::vector<RecoveredStep>& done)
{
    const bool someMoved = std::any_of(group.members.begin(), group.members.end(),
                                       [&folder](const JournalStep* m) { return showsEntry(folder, m->to, m->entry); });
    bool followed = false;
    for (const JournalStep* member : group.members) {
        if (!someMoved || !showsEntry(folder, member->from, member->entry) || !isFreeName(folder, member->to))
            continue;
        if (renameNoReplace(folder, member->from, member->to, &journal)) {
            done.push_back({RecoveredStep::Outcome::Completed, member->from, member->to});
            followed = true;
        } else {
            group.tryAgain = true;
        }
    }
    return followed;
}

// The members of the groups a killed run was renaming together, by their tag: where one of a
// group has reached its new name, those still under their old names follow it, each only
// while its old name shows the entry recorded and its new name is free. A name one member
// waits for may be another group's member's old name (a renumbering's chain): the groups are
// gone through again while that frees names. A group none of whose members moved stays as
// it is, together under the old names.
void finishGroups(const Folder& folder, RenameJournal& journal, const std::vector<JournalStep>& steps,
                  std::vector<RecoveredStep>& done)
{
    std::vector<RecordedGroup> groups = recordedGroups(steps);
    for (bool progress = true; progress;) {
        progress = false;
        for (RecordedGroup& group : groups)
            progress = followTheMoved(folder, journal, group, done) || progress;
    }
    for (const RecordedGroup& group : groups)
        if (!group.tryAgain)
            for (const JournalStep* member : group.members)
                journal.end(member->id);
}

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
        case JournalStep::Kind::GroupMember:
            continue; // below, a group at a time, once every other step is finished
        }
        if (verdict != Verdict::TryAgain)
            journal.end(step->id);
    }
    finishGroups(folder, journal, steps, done);
    journal.compact();
    return done;
}

/*
 * Takes a run's turn on a folder, finishes interrupted steps there and records the run's group
 * renames. take() must come first: it obtains the lock, builds the journal on it and remembers the
 * host that later messages go to. After that refusedUnrecorded and the group methods work on the
 * same journal, and each kind of refusal is reported in the list once. Until a lock is taken the
 * journal is a default one.
 */
#include "app/runs/FolderLockAndRecovery.h"

#include "app/runs/RunHost.h"
#include "app/runs/TwoStepMoves.h"
#include "app/texts/Texts.h"
#include "platform/EntryIdentity.h"
#include "platform/InterruptedRenames.h"
#include "platform/ShownNames.h"
#include "platform/UndoRecordFile.h"

#include <QFile>
#include <utility>

void FolderLockAndRecovery::take(const Folder& folder, const QString& folderPath, RunHost& host)
{
    host_ = &host;
    folderPath_ = folderPath;
    // The journal is emptied before the wait, so that a cancelled or failed take leaves none from
    // an earlier folder.
    journal_ = RenameJournal();
    // The first callback writes the waiting line. The second lets events through, which is how a
    // cancel can arrive during the wait, and then tells whether the run is still on.
    const FolderRunLock::Outcome outcome = lock_.take(
        folder, {[&host] { host.addLine(localized(host.language(), Texts::WaitingForTheFolder)); },
                 [&host] {
                     host.yieldToEventLoop();
                     return host.runInProgress();
                 }});
    cancelled_ = outcome == FolderRunLock::Outcome::Cancelled;
    // An outcome that is neither Taken nor Cancelled leaves cancelled() false: the run may go on,
    // but with the empty journal.
    if (outcome != FolderRunLock::Outcome::Taken)
        return;
    journal_ = RenameJournal(lock_, folder, folderPath);
    // A run started within another one on this folder finds it between two entries, its
    // recovery done: there is nothing of an interrupted run to finish.
    if (lock_.nested())
        return;
    // Recovery comes before the check for another user's steps below, which may replace the
    // journal it needs.
    for (const RecoveredStep& step : finishInterruptedSteps(folder, journal_))
        host.addLine(recoveryLogLine(host.language(), step));
    if (const std::optional<EntryIdentity> identity = directoryIdentity(folder))
        removeUnfinishedUndoWrite(*identity);
    // Their steps in flight cannot be told from entries of the folder: a run that takes two
    // steps here could number one of them twice, so it takes none.
    if (const std::optional<QString> who = RenameJournal::anotherUsersStepsIn(folder)) {
        host.addLine(localized(host.language(), Texts::AnotherUsersStepsMayBeHere, *who));
        anotherUsersSteps_ = true;
        journal_ = RenameJournal();
    }
}

QString recoveryLogLine(InterfaceLanguage language, const RecoveredStep& step)
{
    const QString from = shownName(step.from);
    const QString to = shownName(step.to);
    switch (step.outcome) {
    case RecoveredStep::Outcome::Completed:
        return localized(language, Texts::InterruptedStepCompleted, from, to);
    case RecoveredStep::Outcome::PutBack:
        return localized(language, Texts::InterruptedStepPutBack, from, to);
    case RecoveredStep::Outcome::Removed:
        return localized(language, Texts::InterruptedStepPlaceholderRemoved, to);
    case RecoveredStep::Outcome::LeftAsItIs:
        return localized(language, Texts::InterruptedStepLeftUnderTemporaryName, from, to);
    case RecoveredStep::Outcome::BroughtOut:
        return localized(language, Texts::InterruptedStepBroughtOut, from, to);
    case RecoveredStep::Outcome::LeftWithoutProof:
        return localized(language, Texts::InterruptedStepLeftWithoutProof, from, to);
    }
    return {};
}

bool FolderLockAndRecovery::refusedUnrecorded()
{
    if (!journal_.twoStepsRefused())
        return false;
    // The flag silences only the line: the answer stays true for each later call while the journal
    // refuses.
    if (!std::exchange(refusalSaid_, true) && host_) {
        const InterfaceLanguage language = host_->language();
        host_->addLine(localized(language, Texts::TwoStepsNotRecorded, shownName(QFile::encodeName(folderPath_)),
                                 whyNotRecorded(language)));
    }
    return true;
}

std::optional<FolderLockAndRecovery::GroupRecord>
FolderLockAndRecovery::recordGroup(const Folder& folder, const std::vector<GroupMove>& moves)
{
    // A record that could not be written and a member that has gone both come back as nothing;
    // recordGroups tells the two apart.
    const auto records = recordGroups(folder, {moves});
    return records ? records->front() : std::nullopt;
}

std::optional<std::vector<std::optional<FolderLockAndRecovery::GroupRecord>>>
FolderLockAndRecovery::recordGroups(const Folder& folder, const std::vector<std::vector<GroupMove>>& groups)
{
    // The steps of all groups go into one flat list for a single beginAll, and `stepsOf` keeps
    // what is needed to share the ids out again, one entry per group in the order given.
    std::vector<JournalStep> steps;
    std::vector<std::optional<std::size_t>> stepsOf; // how many steps each group has, none when it cannot move
    for (const std::vector<GroupMove>& moves : groups) {
        const QByteArray tag = temporaryNamePrefix(QString()) + "group";
        std::vector<JournalStep> own;
        for (const auto& [from, to] : moves) {
            const std::optional<EntryProof> entry = entryProofAt(folder, from);
            // Stopping early leaves `own` shorter than `moves`, which marks the group below as
            // unable to move; none of its steps are recorded.
            if (!entry)
                break;
            own.push_back({JournalStep::Kind::GroupMember, 0, *entry, from, to, tag, {}});
        }
        // A group of one has nothing to keep together.
        if (own.size() != moves.size()) {
            stepsOf.push_back(std::nullopt);
        } else if (own.size() < 2) {
            stepsOf.push_back(0);
        } else {
            stepsOf.push_back(own.size());
            steps.insert(steps.end(), own.begin(), own.end());
        }
    }
    std::vector<RenameJournal::StepId> ids;
    if (!steps.empty() && journal_.isRecording())
        ids = journal_.beginAll(steps);
    // With no steps at all both sizes are 0 and the call succeeds, even without a recording
    // journal. With steps but no recording, `ids` stays empty and the whole call is refused.
    if (ids.size() != steps.size()) {
        if (!std::exchange(groupsRefusalSaid_, true) && host_) {
            const InterfaceLanguage language = host_->language();
            host_->addLine(localized(language, Texts::GroupsNotRecorded, shownName(QFile::encodeName(folderPath_)),
                                     whyNotRecorded(language)));
        }
        return std::nullopt;
    }
    std::vector<std::optional<GroupRecord>> records;
    auto next = ids.begin();
    // Ids are handed out in the order the steps went in. Groups of 3, 1 and 2 moves, with one
    // between them that lost a member, give counts 3, 0, none, 2: the records take ids 0 to 2, an
    // empty list, nothing, and ids 3 to 4.
    for (const std::optional<std::size_t>& count : stepsOf) {
        if (!count) {
            records.push_back(std::nullopt);
            continue;
        }
        records.push_back(GroupRecord(next, next + static_cast<std::ptrdiff_t>(*count)));
        next += static_cast<std::ptrdiff_t>(*count);
    }
    return records;
}

QString FolderLockAndRecovery::whyNotRecorded(InterfaceLanguage language) const
{
    // The order matters: after another user's steps were found, take() has replaced the journal
    // while the lock is still held, so the later cases would give a different reason.
    return anotherUsersSteps_                     ? localized(language, Texts::AnotherUsersRecord)
           : !journal_.whyNotRecorded().isEmpty() ? journal_.whyNotRecorded()
           : lock_.held()                         ? localized(language, Texts::NoStateFolder)
                                                  : localized(language, Texts::FolderNotLocked);
}

#pragma once

#include "app/texts/InterfaceLanguage.h"
#include "platform/Folder.h"
#include "platform/FolderRunLock.h"
#include "platform/InterruptedRenames.h"
#include "platform/RenameJournal.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

class RunHost;

// A run's turn on its folder (a rename, an undo): it waits while another run holds the
// folder, with one line in the list saying so (kept, so that the log tells why the run
// started late), and a cancel ends the wait. Once its turn has come it finishes what an
// interrupted run left, by the folder's journal, with a line for each thing done, before
// the run's own lines. Holds the folder until it goes.
class FolderLockAndRecovery {
public:
    FolderLockAndRecovery() = default; // holds nothing, records nothing
    FolderLockAndRecovery(const FolderLockAndRecovery&) = delete;
    FolderLockAndRecovery& operator=(const FolderLockAndRecovery&) = delete;

    // Waits for the folder and recovers it; `folderPath` goes into the journal's header.
    void take(const Folder& folder, const QString& folderPath, RunHost& host);
    // The wait was cancelled: the run renames nothing.
    bool cancelled() const { return cancelled_; }
    // Where the run's two-step renames are recorded; records nothing when no lock could be
    // made (then nothing is recovered either).
    RenameJournal* journal() { return &journal_; }
    // Whether the run must stop renaming: a rename needed two steps that could not be
    // recorded. The first time, the list gets a line naming the folder and why.
    bool refusedUnrecorded();
    // Records the renames of one group (a photo and its companions: old name, new name) as
    // one, before the first of them: their steps, to end once the group is over. Nothing when
    // a member has gone or the record cannot be written; the first time the record fails,
    // the list gets a line naming the folder and why.
    using GroupMove = std::pair<QByteArray, QByteArray>;
    using GroupRecord = std::vector<RenameJournal::StepId>;
    std::optional<GroupRecord> recordGroup(const Folder& folder, const std::vector<GroupMove>& moves);
    // The same for several groups at once, made durable together: each group's record, or
    // none for a group a member of which has gone; nothing at all when the record cannot be
    // written.
    std::optional<std::vector<std::optional<GroupRecord>>>
    recordGroups(const Folder& folder, const std::vector<std::vector<GroupMove>>& groups);

private:
    // Why a step could not be recorded here, in the list's words.
    QString whyNotRecorded(InterfaceLanguage language) const;

    FolderRunLock lock_; // outlives the journal, which only its holder may touch
    RenameJournal journal_;
    bool cancelled_ = false;
    bool refusalSaid_ = false;
    bool groupsRefusalSaid_ = false;
    bool anotherUsersSteps_ = false; // in flight here, in a record this user cannot read
    RunHost* host_ = nullptr;
    QString folderPath_;
};

// The list's line for one step of an interrupted run that a run's recovery finished.
QString recoveryLogLine(InterfaceLanguage language, const RecoveredStep& step);

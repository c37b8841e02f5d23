#pragma once

#include "FolderRunLock.h"
#include "InterruptedRenames.h"
#include "RenameJournal.h"

#include <QString>
#include <QtGlobal>

class RunHost;

// A run's turn on its folder (a rename, an undo or a renumbering): it waits while another
// run holds the folder, with one line in the list saying so, and a cancel ends the wait.
// Once its turn has come it finishes what an interrupted run left, by the folder's journal,
// and shows a line for each thing done, before the run's own lines. Holds the folder until
// it goes.
class FolderTurn {
public:
    FolderTurn(int directoryFd, const QString& folderPath, RunHost& host);
    FolderTurn(const FolderTurn&) = delete;
    FolderTurn& operator=(const FolderTurn&) = delete;

    // The wait was cancelled: the run renames nothing.
    bool cancelled() const { return cancelled_; }
    // Where the run's two-step renames are recorded; records nothing when no lock could be
    // made (then neither is anything recovered).
    RenameJournal* journal() { return &journal_; }

private:
    FolderRunLock lock_; // outlives the journal, which only its holder may touch
    RenameJournal journal_;
    bool cancelled_ = false;
};

// The list's line for one step the recovery finished, in the language given (0 English).
QString recoveryLogLine(const RecoveredStep& step, qint32 language);

#pragma once

#include "FolderRunLock.h"
#include "InterruptedRenames.h"
#include "RenameJournal.h"

#include <QString>
#include <functional>
#include <vector>

class InfoListBox;

// A run's turn on its folder (a rename or an undo): it waits while another run holds the
// folder, with one line in the list saying so (kept, so that the log tells why the run
// started late), and a cancel (RenameInProgress cleared) ends the wait. Once its turn has come it finishes what an interrupted run left, by the
// folder's journal, and shows a line for each thing done, before the run's own lines.
// Holds the folder until it goes.
class FolderTurn {
public:
    // `line` turns an English and a Russian text into the one the window shows.
    using Pick = std::function<QString(const QString& english, const QString& russian)>;

    FolderTurn(int directoryFd, const QString& folderPath, InfoListBox& list, const Pick& pick,
               const std::function<void()>& yield);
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

// The list's line for one step the recovery finished.
QString recoveryLogLine(const RecoveredStep& step, const FolderTurn::Pick& pick);

#pragma once

#include "platform/Folder.h"

#include <QByteArray>
#include <vector>

class RenameJournal;

// A visible name for an entry that can have neither its own name nor its target: its own
// name with " (n)" before the extension, n = 2, 3, ... (so it still matches its extension).
QByteArray visibleNameOf(const QByteArray& own, int n);
// How many of those names are tried before the entry is left under its temporary name.
inline constexpr int VisibleNamesTried = 100;

// What finishing one interrupted step did, for its line in the list.
struct RecoveredStep {
    enum class Outcome {
        Completed,  // the entry now has `to` alone, as the killed run was making it
        PutBack,    // the entry is back under `from` (its step could not be completed)
        Removed,    // the program's own placeholder `to` was removed; `from` is untouched
        LeftAsItIs, // the entry stays under `to` (a temporary name): all others are taken
        BroughtOut, // the entry left its temporary name for the visible name `to` of its own
        // `to` was being claimed for `from`, but nothing proves that what has it now is the
        // program's placeholder: both are left as they are.
        LeftWithoutProof,
    };
    Outcome outcome = Outcome::Completed;
    QByteArray from;
    QByteArray to;
};

// Finishes what a run killed midway left on this folder, from the folder's journal alone:
// each step that never ended, newest first, is completed (or undone) only where the names
// still show exactly the entry that was recorded, in the shape the step leaves at that
// point. Anything else, above all every name the program has no record of, is left as it
// is. Where the journal holds nothing (every file system that honours RENAME_NOREPLACE) this
// reads nothing else of the folder.
//
// Call with the folder's FolderRunLock held, before the run collects its entries. Steps that
// could not be finished now (an error of the file system) stay in the journal for the next run.
std::vector<RecoveredStep> finishInterruptedSteps(const Folder& folder, RenameJournal& journal);

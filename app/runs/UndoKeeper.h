#pragma once

#include "app/runs/UndoSource.h"
#include "platform/UndoRecordFile.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <utility>

// The last run kept for an undo, in memory for the session and in the state folder, to be
// offered again after a restart.
class UndoKeeper {
public:
    // `betweenChunks` runs between the megabytes of a record being written, so that the window
    // answers during a large save as it does between a run's entries.
    explicit UndoKeeper(std::function<void()> betweenChunks) : betweenChunks_(std::move(betweenChunks)) {}

    // Something to undo.
    bool holds() const { return kept_ && !kept_->isEmpty(); }
    // Only while holds().
    const UndoSource& record() const { return *kept_; }
    // The kept record and the file in the state folder that holds it (0 when none).
    struct KeptUndo {
        std::shared_ptr<const UndoSource> record;
        UndoFile file = 0;
    };
    // The kept record, gone from here: an undo is not a redo.
    KeptUndo take();
    // A finished run replaces the kept one unless a run started after it (a rename started
    // during another one) has finished first. A run that renamed nothing has nothing to undo
    // and leaves the kept one: F2 pressed again over the new names must not lose the undo.
    // What is kept is also written to the state folder, to be offered again after a restart.
    void keepRun(std::shared_ptr<const UndoSource> record, quint64 runNumber);
    // What an undo cut short left of `undone`: kept as a run is, but written only in place of
    // undone's own file, and not at all when it is all of it (the file holds it already).
    void keepRest(const KeptUndo& undone, std::shared_ptr<const UndoSource> rest, quint64 runNumber);
    // An undo put back or skipped all it had: the folder's record in the state folder goes,
    // as long as it is still the one undone.
    static void forgetUndone(const KeptUndo& undone);
    // The folder at `folderPath` was opened: the record the state folder keeps of its last
    // run becomes the one to undo, numbered `runNumber`, unless one of that folder is kept
    // already. A record that cannot be trusted is ignored, with a note on stderr. It is kept
    // as checked, without its entries (an OfferedUndo): the undo reads them.
    void offerSaved(const QString& folderPath, quint64 runNumber);

private:
    UndoFile saveKept(quint64 runNumber, UndoFileToReplace replacing);

    std::function<void()> betweenChunks_;
    std::shared_ptr<const UndoSource> kept_;
    UndoFile keptFile_ = 0;
    quint64 keptNumber_ = 0;
};

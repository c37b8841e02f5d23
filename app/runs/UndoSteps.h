#pragma once

#include "app/runs/FolderLockAndRecovery.h"
#include "app/runs/RenumberFolder.h"
#include "app/runs/RunSteps.h"
#include "app/runs/UndoKeeper.h"
#include "app/runs/UndoLogLines.h"
#include "app/runs/UndoSource.h"
#include "platform/Folder.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The undo's steps: puts back the names a run gave, newest first, so that a name the run
// took from an entry it had renamed earlier is free again by the time that entry's turn
// comes. An entry goes back only while its new name still names it and its old name is
// free; anything else is a Skip, and nothing is ever replaced. A renumbering's entries took
// each other's names, so they go back together, the way a renumbering moves them.
// An undo cut short leaves the entries it never reached to a later one.
class UndoSteps : public RunSteps {
public:
    // `countNow` counts what the list would show now, for a count line the undo owes.
    UndoSteps(UndoKeeper::KeptUndo undone, std::function<qint64()> countNow);

    void prepare(RunHost& host) override;
    qsizetype count() const override { return record_->size(); }
    // Drawn from the record, newest first, and a bit a step.
    std::shared_ptr<const LineSource> lines() const override { return lines_; }
    StepOutcome step(qsizetype index, bool live) override;
    QString summary(InterfaceLanguage language, qint32 restored, qint32 skipped) const override;
    // What is left to undo is kept (in the session and the state folder), or forgotten.
    void finish(UndoKeeper& kept, quint64 runNumber) override;
    // The names put back need not carry the extension in the box: counted afresh.
    qint64 owedCount() override { return countNow_(); }

private:
    UndoKeeper::KeptUndo undone_;
    std::shared_ptr<const UndoSource> record_; // undone_'s, its entries read where it was offered
    bool untrusted_ = false;                   // an offered record that failed its check when read
    std::function<qint64()> countNow_;
    std::shared_ptr<UndoLogLines> lines_; // from prepare on, but for a record that failed its check
    StepOutcome stepTogether(qsizetype index, bool live);

    Folder folder_;
    FolderLockAndRecovery turn_; // from prepare to the end of the run
    bool sameFolder_ = false;
    // Of a renumbering: the entries still under the names it gave, newest first.
    RunHost* host_ = nullptr;
    std::vector<std::size_t> position_; // by index: in the moves, or SIZE_MAX when not moved
    std::vector<QByteArray> from_;
    std::vector<QByteArray> to_;
    std::optional<TwoStepMovePlan> plan_;
    std::unique_ptr<RenumberFolder> moveFolder_;
    std::unique_ptr<TwoStepMoves> moves_;
    // The entries the cancel left as they were, newest first.
    std::vector<qsizetype> notReached_;
};

#pragma once

#include "app/runs/FolderLockAndRecovery.h"
#include "app/runs/NameCollection.h"
#include "app/runs/RenameRecord.h"
#include "app/runs/RenumberFolder.h"
#include "app/runs/RenumberPlan.h"
#include "app/runs/RunSteps.h"
#include "platform/EntryOrder.h"
#include "platform/Folder.h"

#include <QString>
#include <map>
#include <memory>
#include <optional>

// The renumbering's steps: every entry the rename would collect, in the rename's order,
// ends under the series name of its position, never replacing an entry (RenumberPlan says
// who takes which name, TwoStepMoves in which order). A step that lands a chain renames
// one member per yield. What it renamed is kept for an undo, which moves it back the same way.
class RenumberSteps : public RunSteps {
public:
    // `separator` is the one in use, fixed for the run: the members take each other's names.
    // The names come from `collection`, in its order, as for the rename.
    RenumberSteps(Folder folder, QString folderPath, QString commonName, QString separator, QString ext,
                  std::size_t expectedCount, NameCollection& collection, bool companions = false);

    void prepare(RunHost& host) override;
    qsizetype count() const override { return count_; }
    std::shared_ptr<const LineSource> lines() const override;
    StepOutcome step(qsizetype index, bool live) override;
    QString summary(InterfaceLanguage language, qint32 renamed, qint32 skipped) const override;
    void finish(UndoKeeper& kept, quint64 runNumber) override;
    qint64 owedCount() override { return photoCount_ >= 0 ? photoCount_ : count(); }

private:
    EntryNames withCompanions(EntryNames photos);
    bool recordGroupOf(std::size_t member);
    void endGroupAt(std::size_t last);

    Folder folder_;
    QString folderPath_;
    QString commonName_;
    QString separator_;
    QString ext_;
    std::size_t expectedCount_;
    NameCollection& collection_;
    bool companions_;        // each photo's companions move with it
    qint64 photoCount_ = -1; // where companions are among the entries
    CompanionLayout layout_;
    qint32 inPlace_ = 0; // entries already under their final names
    RunHost* host_ = nullptr;
    FolderLockAndRecovery turn_;           // from prepare to the end of the run
    std::shared_ptr<RenameRecord> record_; // handed to the session at the end
    class LogLines;
    std::shared_ptr<LogLines> lines_;  // drawn from the record, as the rename's
    std::optional<RenumberPlan> plan_; // until finish()
    qsizetype count_ = 0;
    std::unique_ptr<RenumberFolder> moveFolder_;
    std::unique_ptr<TwoStepMoves> moves_;
    // Each group's record in the folder's journal, by its first position, once a member of it
    // is about to leave its own name.
    std::map<std::size_t, std::vector<RenameJournal::StepId>> groupRecords_;
};

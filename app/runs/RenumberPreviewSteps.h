#pragma once

#include "app/runs/PreviewStepsBase.h"
#include "app/runs/RenumberPlan.h"
#include "platform/DirectoryListing.h"
#include "platform/EntryOrder.h"
#include "platform/Folder.h"

#include <QString>
#include <memory>
#include <optional>

// What the renumbering would do, found without doing it: the entries it would collect, in
// the rename's order, each with the series name of its position and whether it would take
// it, then the counts, in the preview's words. The folder is read a run at a time, as a
// listing reads it; nothing in the folder changes.
class RenumberPreviewSteps : public PreviewStepsBase {
public:
    // As PreviewSteps. The entries come in `order`, the series' members first.
    // With `companions`, each photo's companions follow it, numbered with it, as the
    // renumbering moves them.
    RenumberPreviewSteps(Folder folder, const QString& folderPath, const QString& commonName,
                         const QString& separatorInUse, const QString& ext, EntryOrder order = EntryOrder::Folder,
                         bool companions = false);
    ~RenumberPreviewSteps() override;

    bool prepareMore() override;
    void abandon() override;
    qsizetype count() const override { return plan_ ? static_cast<qsizetype>(plan_->size()) : 0; }
    std::shared_ptr<const LineSource> lines() const override;
    PreviewedStep previewed(qsizetype index) override;
    qint64 owedCount() override { return photoCount_ >= 0 ? photoCount_ : count(); }

private:
    PreviewLines* drawnLines() const override;
    // An entry already under its series name is "In place", not skipped.
    bool staysInPlace(const PreviewedStep& entry) const override;
    void planCollected();

    std::unique_ptr<MatchingEntryListing> listing_;
    EntryOrder order_;
    bool companions_;
    qint64 photoCount_ = -1; // where companions are among the entries
    // The names read, in one buffer in the folder's order, while their keys are made a few
    // per call; their places are put in order before the names become `collected_`.
    std::vector<char> readBytes_;
    std::vector<EntryNames::Span> readOrder_;
    std::optional<EntryOrdering> ordering_;
    std::shared_ptr<const EntryNames> collected_; // in the rename's order, read by the plan and the lines
    std::optional<RenumberPlan> plan_;
    FolderNameRules rules_;
    bool holdsAMountPoint_ = false;
    class Lines;
    std::shared_ptr<Lines> lines_;
};

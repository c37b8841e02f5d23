#include "app/RenumberPreviewSteps.h"

#include "app/runs/PreviewSteps.h"
#include "app/runs/RunHost.h"
#include "platform/ShownNames.h"

#include <utility>
#include <vector>

RenumberPreviewSteps::RenumberPreviewSteps(DirectoryHandle folder, const QString& folderPath, const QString& commonName,
                                           const QString& separatorInUse, const QString& ext)
    : folder_(std::move(folder)), commonName_(commonName), separator_(separatorInUse), ext_(ext)
{
    if (folder_.isOpen() && folder_.isNamedBy(folderPath))
        listing_ = std::make_unique<MatchingEntryListing>(folder_.fd(), ext_);
}

RenumberPreviewSteps::~RenumberPreviewSteps() = default;

void RenumberPreviewSteps::letGo()
{
    listing_.reset();
    plan_.reset();
    folder_ = DirectoryHandle();
}

// Who takes which name depends on every member, so the plan is made once the folder is read.
bool RenumberPreviewSteps::prepareMore()
{
    if (!listing_ || plan_)
        return false;
    if (listing_->readRun())
        return true;
    std::vector<QByteArray> collected;
    collected.reserve(listing_->namesRead());
    QByteArrayView name;
    while (listing_->next(name))
        collected.push_back(name.toByteArray());
    listing_.reset();
    const FolderNameRules rules = collectedFolderRules(folder_.fd(), collected);
    plan_.emplace(commonName_, separator_, ext_, rules, std::move(collected));
    return false;
}

ForeseeingSteps::Foreseen RenumberPreviewSteps::foreseen(qsizetype index)
{
    const auto i = static_cast<std::size_t>(index);
    return {plan_->oldNames()[i], plan_->step(i)};
}

StepOutcome RenumberPreviewSteps::step(qsizetype index, bool)
{
    const Foreseen entry = foreseen(index);
    const qint32 language = host_ ? host_->language() : 0;
    return {entry.planned.renames && !entry.planned.mayFail,
            previewLine(language, shownName(entry.oldName), shownName(entry.planned.newBytes), entry.planned)};
}

QString RenumberPreviewSteps::summary(qint32 language, qint32 renamed, qint32 skipped) const
{
    return previewSummaryLine(language, renamed, skipped);
}

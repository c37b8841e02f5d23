#include "app/RenumberPreviewSteps.h"

#include "app/runs/PreviewSteps.h"
#include "app/runs/RunHost.h"
#include "platform/ShownNames.h"

#include <algorithm>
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
    rules_ = collectedFolderRules(folder_.fd(), collected);
    for (const QByteArray& point : rules_.mountPoints)
        holdsAMountPoint_ = holdsAMountPoint_
                            || std::find(collected.begin(), collected.end(), point) != collected.end();
    plan_.emplace(commonName_, separator_, ext_, rules_, std::move(collected));
    return false;
}

// The plan knows the names; what the file system refuses besides comes on top: nothing on a
// read-only mount, never a mount point, and, since the members trade names, every member
// perhaps not where one may be refused.
ForeseeingSteps::Foreseen RenumberPreviewSteps::foreseen(qsizetype index)
{
    const auto i = static_cast<std::size_t>(index);
    const QByteArray& oldName = plan_->oldNames()[i];
    PlannedStep planned = plan_->step(i);
    if (planned.renames) {
        const NameRefusal refusal = nameRefusal(rules_, planned.newBytes);
        const bool mountPoint = std::find(rules_.mountPoints.begin(), rules_.mountPoints.end(), oldName)
                                != rules_.mountPoints.end();
        planned.renames = !rules_.readOnly && !mountPoint && refusal != NameRefusal::Refused;
        planned.mayFail = holdsAMountPoint_ || refusal == NameRefusal::MaybeRefused;
    }
    return {oldName, planned};
}

StepOutcome RenumberPreviewSteps::step(qsizetype index, bool)
{
    const Foreseen entry = foreseen(index);
    const qint32 language = host_ ? host_->language() : 0;
    if (entry.planned.renames && entry.planned.mayFail)
        ++maySkip_;
    return {entry.planned.renames && !entry.planned.mayFail,
            previewLine(language, shownName(entry.oldName), shownName(entry.planned.newBytes), entry.planned)};
}

QString RenumberPreviewSteps::summary(qint32 language, qint32 renamed, qint32 skipped) const
{
    return previewSummaryLine(language, renamed, skipped, maySkip_);
}

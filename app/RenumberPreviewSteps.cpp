#include "app/RenumberPreviewSteps.h"

#include "app/runs/PreviewSteps.h"
#include "app/runs/RunHost.h"
#include "platform/ShownNames.h"

#include <cstdint>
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
    collected_ = EntryNames();
    folder_ = DirectoryHandle();
}

// Who takes which name depends on every member, so the plan is made once the folder is read.
bool RenumberPreviewSteps::prepareMore()
{
    if (!listing_ || plan_)
        return false;
    if (listing_->readRun())
        return true;
    // The names in one buffer, as the rename keeps them, not an object each.
    std::vector<char> bytes;
    std::vector<EntryNames::Span> order;
    std::size_t byteCount = 0;
    for (std::size_t run = 0; run < listing_->runsRead(); ++run)
        byteCount += listing_->runRead(run).byteCount() + listing_->runRead(run).size();
    bytes.reserve(byteCount);
    order.reserve(listing_->namesRead());
    QByteArrayView name;
    while (listing_->next(name)) {
        order.push_back({static_cast<std::uint32_t>(bytes.size()), static_cast<std::uint32_t>(name.size())});
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back('\0');
    }
    listing_.reset();
    collected_ = EntryNames(std::move(bytes), std::move(order));
    const std::size_t count = collected_.size();
    MemberNames oldNames = [this](std::size_t i) { return collected_.borrowed(i); };
    const FolderNameRules rules = collectedFolderRules(folder_.fd(), count, oldNames);
    plan_.emplace(commonName_, separator_, ext_, rules, count, std::move(oldNames));
    return false;
}

StepOutcome RenumberPreviewSteps::step(qsizetype index, bool)
{
    const auto i = static_cast<std::size_t>(index);
    const PlannedStep planned = plan_->step(i);
    const qint32 language = host_ ? host_->language() : 0;
    return {planned.renames,
            previewLine(language, shownName(plan_->oldName(i)), shownName(planned.newBytes), planned.renames)};
}

QString RenumberPreviewSteps::summary(qint32 language, qint32 renamed, qint32 skipped) const
{
    return previewSummaryLine(language, renamed, skipped);
}

#include "app/runs/RenumberPreviewSteps.h"

#include "app/runs/Companions.h"
#include "app/runs/SeriesFirst.h"
#include "platform/DirectoryListing.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

// The preview's lines, each drawn from its collected name and its position's series name,
// with the member of the mask its old name ends in; a companion's from its photo's number.
class RenumberPreviewSteps::Lines final : public PreviewLines {
public:
    Lines(std::shared_ptr<const EntryNames> names, const QString& commonName, const QString& separator,
          const QString& ext, CompanionLayout layout)
        : names_(std::move(names)),
          series_(commonName, separator, ext),
          commonName_(commonName),
          separator_(separator),
          layout_(std::move(layout))
    {
        layout_.folder = nullptr;
        reserve(names_->size());
    }

private:
    QByteArrayView oldName(std::size_t index) const override { return (*names_)[index]; }
    QByteArray newName(std::size_t index, QByteArrayView oldName) const override
    {
        if (layout_.numbers.empty())
            return series_.of(oldName).nameOf(static_cast<int>(index + 1));
        const auto number = static_cast<int>(layout_.numbers[index]);
        if (layout_.extensionAt[index] == 0)
            return series_.of(oldName).nameOf(number);
        return Companions::newNameOf(fileSystemName(commonName_ + separator_ + FormatFileNumber(number)),
                                     {oldName.toByteArray(), layout_.extensionAt[index]});
    }

    std::shared_ptr<const EntryNames> names_;
    MaskNumberedNames series_;
    QString commonName_;
    QString separator_;
    CompanionLayout layout_;
};

RenumberPreviewSteps::RenumberPreviewSteps(Folder folder, const QString& folderPath, const QString& commonName,
                                           const QString& separatorInUse, const QString& ext, EntryOrder order,
                                           bool companions)
    : PreviewStepsBase(std::move(folder), commonName, separatorInUse, ext), order_(order), companions_(companions)
{
    if (folder_.isOpen() && folder_.isNamedBy(folderPath))
        listing_ = std::make_unique<MatchingEntryListing>(folder_, ext_);
}

RenumberPreviewSteps::~RenumberPreviewSteps() = default;

void RenumberPreviewSteps::abandon()
{
    ordering_.reset();
    std::vector<char>().swap(readBytes_);
    std::vector<EntryNames::Span>().swap(readOrder_);
    listing_.reset();
    plan_.reset();
    lines_.reset();
    collected_.reset();
    folder_ = Folder();
}

// Who takes which name depends on every member, so the plan is made once the folder is read.
bool RenumberPreviewSteps::prepareMore()
{
    const auto nameRead = [this](std::size_t i) {
        const EntryNames::Span span = readOrder_[i];
        return QByteArrayView(readBytes_.data() + span.offset, span.length);
    };
    if (ordering_) {
        // One date read from a file per call, many keys made from names alone.
        const std::size_t keys = order_ == EntryOrder::DateTaken ? 1 : 1024;
        for (const std::size_t end = std::min(readOrder_.size(), ordering_->size() + keys); ordering_->size() < end;)
            ordering_->add(nameRead(ordering_->size()));
        if (ordering_->size() < readOrder_.size())
            return true;
        std::vector<EntryNames::Span> ordered;
        ordered.reserve(readOrder_.size());
        for (const std::uint32_t position : ordering_->positions())
            ordered.push_back(readOrder_[position]);
        readOrder_ = std::move(ordered);
        ordering_.reset();
        planCollected();
        return false;
    }
    if (!listing_ || plan_)
        return false;
    if (listing_->readRun())
        return true;
    // The names in one buffer, as the rename keeps them, not an object each.
    std::size_t byteCount = 0;
    for (std::size_t run = 0; run < listing_->runsRead(); ++run)
        byteCount += listing_->runRead(run).byteCount() + listing_->runRead(run).size();
    readBytes_.reserve(byteCount);
    readOrder_.reserve(listing_->namesRead());
    QByteArrayView name;
    while (listing_->next(name)) {
        readOrder_.push_back({static_cast<std::uint32_t>(readBytes_.size()), static_cast<std::uint32_t>(name.size())});
        readBytes_.insert(readBytes_.end(), name.begin(), name.end());
        readBytes_.push_back('\0');
    }
    listing_.reset();
    if (order_ != EntryOrder::Folder) {
        ordering_.emplace(folder_, order_, readOrder_.size());
        return true;
    }
    planCollected();
    return false;
}

// The series' members first by their numbers, then the rest as they came; only the places
// move, the names stay where they were read.
void RenumberPreviewSteps::planCollected()
{
    std::vector<EntryNames::Span> order;
    order.reserve(readOrder_.size());
    for (const std::uint32_t position : seriesFirstPositions(
             MaskNumberedNames(commonName_, separator_, ext_), readOrder_.size(), [this](std::size_t i) {
                 const EntryNames::Span span = readOrder_[i];
                 return QByteArrayView(readBytes_.data() + span.offset, span.length);
             }))
        order.push_back(readOrder_[position]);
    std::vector<EntryNames::Span>().swap(readOrder_);
    collected_ = std::make_shared<const EntryNames>(std::exchange(readBytes_, {}), std::move(order));
    // As the renumbering: each photo's companions right after it, numbered with it, a group
    // moving only where no new name of it is held outside the run.
    CompanionLayout layout;
    if (companions_) {
        const FolderNameRules photoRules = collectedFolderRules(
            folder_, collected_->size(), [names = collected_](std::size_t i) { return names->borrowed(i); });
        if (std::optional<PhotoGroups> groups = groupWithCompanions(folder_, *collected_, ext_,
                                                                    folderNameFold(photoRules))) {
            photoCount_ = static_cast<qint64>(collected_->size());
            layout.numbers = std::move(groups->numbers);
            layout.extensionAt = std::move(groups->extensionAt);
            layout.folder = &folder_;
            collected_ = std::make_shared<const EntryNames>(std::move(groups->names));
        }
    }
    const std::size_t count = collected_->size();
    MemberNames oldNames = [names = collected_](std::size_t i) { return names->borrowed(i); };
    rules_ = collectedFolderRules(folder_, count, oldNames);
    for (std::size_t i = 0; i < count && !rules_.mountPoints.empty() && !holdsAMountPoint_; ++i)
        holdsAMountPoint_ = std::find(rules_.mountPoints.begin(), rules_.mountPoints.end(), (*collected_)[i])
                            != rules_.mountPoints.end();
    lines_ = std::make_shared<Lines>(collected_, commonName_, separator_, ext_, layout);
    plan_.emplace(commonName_, separator_, ext_, rules_, count, std::move(oldNames), std::function<void()>(),
                  std::move(layout));
}

std::shared_ptr<const LineSource> RenumberPreviewSteps::lines() const
{
    return lines_;
}

PreviewLines* RenumberPreviewSteps::drawnLines() const
{
    return lines_.get();
}

// The plan knows the names; what the file system refuses besides comes on top: nothing on a
// read-only mount, never a mount point, and, since the members trade names, every member
// perhaps not where one may be refused.
PreviewingSteps::PreviewedStep RenumberPreviewSteps::previewed(qsizetype index)
{
    const auto i = static_cast<std::size_t>(index);
    const QByteArrayView oldName = (*collected_)[i];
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

bool RenumberPreviewSteps::staysInPlace(const PreviewedStep& entry) const
{
    return !entry.planned.renames && keepsItsName(entry.oldName, entry.planned.newBytes);
}

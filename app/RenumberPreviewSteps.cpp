/*
 * Foretells a renumbering line by line without renaming anything. prepareMore is called until it
 * returns false and goes through up to three stages: reading the folder, making order keys where
 * the order needs them, and planning. foreseen and step read the plan, so they come after it. step
 * also keeps the counts that summary reports.
 */
#include "app/RenumberPreviewSteps.h"

#include "app/SeriesFirst.h"
#include "app/Texts.h"
#include "app/runs/PreviewSteps.h"
#include "app/runs/RunHost.h"
#include "platform/ShownNames.h"

#include <algorithm>
#include <utility>
#include <vector>

RenumberPreviewSteps::RenumberPreviewSteps(DirectoryHandle folder, const QString& folderPath, const QString& commonName,
                                           const QString& separatorInUse, const QString& ext, EntryOrder order)
    : folder_(std::move(folder)), commonName_(commonName), separator_(separatorInUse), ext_(ext), order_(order)
{
    // A folder that is not open, or that the path does not name, gets no listing: prepareMore then
    // ends at once and no plan is made.
    if (folder_.isOpen() && folder_.isNamedBy(folderPath))
        listing_ = std::make_unique<MatchingEntryListing>(folder_.fd(), ext_);
}

RenumberPreviewSteps::~RenumberPreviewSteps() = default;

void RenumberPreviewSteps::letGo()
{
    ordering_.reset();
    // The swap gives the memory back, which clear() need not do.
    std::vector<QByteArray>().swap(collected_);
    listing_.reset();
    plan_.reset();
    folder_ = DirectoryHandle();
}

// Who takes which name depends on every member, so the plan is made once the folder is read.
bool RenumberPreviewSteps::prepareMore()
{
    if (ordering_) {
        // One date read from a file per call, many keys made from names alone.
        const std::size_t keys = order_ == EntryOrder::DateTaken ? 1 : 1024;
        // The end is fixed before the loop. With 2500 names and 1024 keys a call, the calls stop
        // at 1024, 2048 and 2500, and the last one goes on to the plan.
        for (const std::size_t end = std::min(collected_.size(), ordering_->size() + keys); ordering_->size() < end;)
            ordering_->add(collected_[ordering_->size()]);
        if (ordering_->size() < collected_.size())
            return true;
        std::vector<QByteArray> ordered;
        ordered.reserve(collected_.size());
        for (const std::uint32_t position : ordering_->positions())
            ordered.push_back(std::move(collected_[position]));
        collected_ = std::move(ordered);
        ordering_.reset();
        planCollected();
        return false;
    }
    if (!listing_ || plan_)
        return false;
    if (listing_->readRun())
        return true;
    collected_.reserve(listing_->namesRead());
    QByteArrayView name;
    while (listing_->next(name))
        collected_.push_back(name.toByteArray());
    listing_.reset();
    // Folder order needs no keys and is planned in this same call; any other order starts its keys
    // on the next one.
    if (order_ != EntryOrder::Folder) {
        ordering_.emplace(folder_.fd(), order_, collected_.size());
        return true;
    }
    planCollected();
    return false;
}

void RenumberPreviewSteps::planCollected()
{
    std::vector<QByteArray> collected;
    collected.reserve(collected_.size());
    // The same reordering as in RenumberSteps::prepare, so that both give an entry the same
    // position and number.
    for (const std::uint32_t position :
         seriesFirstPositions(NumberedNames(commonName_, separator_, ext_), collected_.size(),
                              [this](std::size_t i) { return QByteArrayView(collected_[i]); }))
        collected.push_back(std::move(collected_[position]));
    std::vector<QByteArray>().swap(collected_);
    rules_ = collectedFolderRules(folder_.fd(), collected);
    // One mount point among the members is enough to put every planned rename in doubt.
    for (const QByteArray& point : rules_.mountPoints)
        holdsAMountPoint_ = holdsAMountPoint_
                            || std::find(collected.begin(), collected.end(), point) != collected.end();
    plan_.emplace(commonName_, separator_, ext_, rules_, std::move(collected));
}

// The plan knows the names; what the file system refuses besides comes on top: nothing on a
// read-only mount, never a mount point, and, since the members trade names, every member
// perhaps not where one may be refused.
ForeseeingSteps::Foreseen RenumberPreviewSteps::foreseen(qsizetype index)
{
    const auto i = static_cast<std::size_t>(index);
    const QByteArray& oldName = plan_->oldNames()[i];
    PlannedStep planned = plan_->step(i);
    // An entry the plan already keeps in place or skips needs no further check.
    if (planned.renames) {
        const NameRefusal refusal = nameRefusal(rules_, planned.newBytes);
        const bool mountPoint = std::find(rules_.mountPoints.begin(), rules_.mountPoints.end(), oldName)
                                != rules_.mountPoints.end();
        planned.renames = !rules_.readOnly && !mountPoint && refusal != NameRefusal::Refused;
        planned.mayFail = holdsAMountPoint_ || refusal == NameRefusal::MaybeRefused;
    }
    return {oldName, planned};
}

// Each call adds to the counts, so an entry is to be stepped once; foreseen changes nothing and
// can be asked again.
StepOutcome RenumberPreviewSteps::step(qsizetype index, bool)
{
    const Foreseen entry = foreseen(index);
    const qint32 language = host_ ? host_->language() : 0;
    if (!entry.planned.renames && keepsItsName(entry.oldName, entry.planned.newBytes)) {
        ++inPlace_;
        return {false,
                localized(language, Texts::InPlace, shownName(entry.oldName), shownName(entry.planned.newBytes))};
    }
    if (entry.planned.renames && entry.planned.mayFail)
        ++maySkip_;
    // A doubtful entry reports false like a skipped one. Of ten entries with six sure, three
    // doubtful and one in place, six report true, while maySkip_ is 3 and inPlace_ is 1.
    return {entry.planned.renames && !entry.planned.mayFail,
            previewLine(language, shownName(entry.oldName), shownName(entry.planned.newBytes), entry.planned)};
}

QString RenumberPreviewSteps::summary(qint32 language, qint32 renamed, qint32 skipped) const
{
    return previewSummaryLine(language, renamed, skipped, maySkip_, inPlace_);
}

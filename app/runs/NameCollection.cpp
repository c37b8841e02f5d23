#include "app/runs/NameCollection.h"

#include "app/runs/ListingRead.h"
#include "platform/DirectoryListing.h"

#include <utility>

namespace {

// Dates read from the files between two yields of a run collecting in date order.
constexpr std::size_t NamesBetweenYields = 32;

} // namespace

NameCollection::NameCollection() = default;

NameCollection::~NameCollection() = default;

ListingRead& NameCollection::startListing(const QString& folder, const QString& extension)
{
    if (!read_ || !read_->serve(folder, extension, order_)) {
        // The old read lets go of its folder before the new one opens it.
        read_.reset();
        read_ = std::make_unique<ListingRead>(folder, extension, order_);
    }
    return *read_;
}

void NameCollection::listingHandedOut()
{
    if (read_ && read_->readToItsEnd())
        read_->markListed();
    else
        read_.reset();
}

void NameCollection::stopListing()
{
    if (read_ && !read_->listed())
        read_.reset();
}

bool NameCollection::listingUnderWayFindsMatches()
{
    return read_ && !read_->listed() && read_->findsMatches();
}

std::optional<NamesInRuns> NameCollection::takeListedNames(const Folder& folder, const QString& extension)
{
    std::unique_ptr<ListingRead> listed = std::move(read_);
    if (!listed || !listed->vouchesFor(folder, extension, order_))
        return std::nullopt;
    const std::shared_ptr<ListedNames> names = listed->names();
    listed.reset(); // and what else it held of the names' runs
    // The list has been cleared for the run by now; should it still draw from these names,
    // it keeps them.
    if (names.use_count() > 1)
        return names->sharedInOrder();
    return names->takeInOrder();
}

NameCollection::Collected NameCollection::collect(const Folder& folder, const QString& extension, const HowToCollect& how)
{
    if (how.mayTakeListed)
        if (std::optional<NamesInRuns> listed = takeListedNames(folder, extension);
            listed && (listed->hasInodes() || !how.withInodes))
            return {std::move(*listed), true};
    EntryNames read = listMatchingEntries(
        folder, extension, how.expectedCount, how.withInodes, how.onceRead ? how.onceRead : [] {});
    std::size_t named = 0;
    const auto betweenNames = [&how, &named] {
        if (how.yield && ++named % NamesBetweenYields == 0)
            how.yield();
    };
    return {NamesInRuns(orderedEntries(folder, std::move(read), order_, betweenNames)), false};
}

std::shared_ptr<const ListedNames> NameCollection::sharedListedNames(const Folder& folder, const QString& extension)
{
    if (!read_ || !read_->vouchesFor(folder, extension, order_))
        return nullptr;
    return read_->names();
}

qint64 NameCollection::count(const QString& folder, const QString& extension)
{
    return static_cast<qint64>(listMatchingEntries(folder, extension).size());
}

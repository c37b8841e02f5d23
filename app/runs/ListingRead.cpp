/*
 * Takes one folder read through up to four stages: reading runs, merging them into the folder's
 * order, sifting out names a narrower extension does not match, and ordering what is left. Later
 * stages hold places in the runs_ the read filled, so serve() can drop and redo them for another
 * extension or order without reading again. readMore() must have given false before putInOrder()
 * is called.
 */
#include "app/runs/ListingRead.h"

#include "app/runs/OrderedListing.h"
#include "app/runs/RenameRules.h"
#include "platform/DirectoryListing.h"
#include "platform/Folder.h"

#include <algorithm>

namespace {

// Names merged or sifted between two yields: as many as a run of the read.
constexpr std::size_t NamesPerCall = MatchingEntryListing::EntriesPerRun;

} // namespace

ListingRead::ListingRead(const QString& folder, const QString& extension, EntryOrder order)
    : readPattern_(extension), shownExtension_(extension), order_(order)
{
    const Folder handle = Folder::open(folder);
    watch_ = FolderChangeWatch::start(handle);
    listing_ = std::make_unique<MatchingEntryListing>(handle, extension, watch_.watching());
    listing_->keepNames();
    runs_ = listing_->runs();
    merged_ = std::make_shared<ListedNames>(runs_);
    if (order_ != EntryOrder::Folder)
        orderFolder_ = handle.another();
}

ListingRead::~ListingRead() = default;

bool ListingRead::sameNamesAsShown(const ExtensionPattern& pattern) const
{
    const ExtensionPattern& shown = shownOf_ ? *shownOf_ : readPattern_;
    return shown.covers(pattern) && pattern.covers(shown);
}

bool ListingRead::serve(const QString& folder, const QString& extension, EntryOrder order)
{
    // Both refusals come before the first member changes, so a false leaves the read usable as it
    // was.
    if (failed_ || !watch_.watching())
        return false;
    const Folder handle = Folder::open(folder);
    const ExtensionPattern wanted(extension);
    if (!handle.isOpen() || !readPattern_.covers(wanted) || !watch_.vouchesFor(handle))
        return false;
    if (!sameNamesAsShown(wanted)) {
        shownOf_.reset();
        // A pattern equal to the read's needs no sifting: shownOf_ stays empty and the merged
        // names serve as they are.
        if (!wanted.covers(readPattern_))
            shownOf_.emplace(wanted);
        shown_.reset();
        shownFrom_ = 0;
        ordering_.reset();
        ordered_.reset();
    }
    shownExtension_ = extension;
    if (order != order_) {
        order_ = order;
        ordering_.reset();
        ordered_.reset();
    }
    if (order_ == EntryOrder::Folder)
        orderFolder_ = Folder();
    else if (!ordering_ && !ordered_ && !orderFolder_.isOpen())
        orderFolder_ = handle.another();
    listed_ = false;
    return true;
}

bool ListingRead::readMore()
{
    if (!listing_ || mergedAll_)
        return false;
    if (listing_->readRun())
        return true;
    // False means read to the end or failed; failed_ tells the two apart.
    failed_ = listing_->readFailed();
    return false;
}

bool ListingRead::putInOrder()
{
    // A stage that is done lets the next begin in the same call, and the order matters, since each
    // works on the finished result of the one before.
    return mergeMore() || siftMore() || orderMore();
}

bool ListingRead::mergeMore()
{
    if (mergedAll_)
        return false;
    if (merged_->size() == 0)
        merged_->reserve(listing_->namesRead());
    QByteArrayView name;
    for (std::size_t i = 0; i < NamesPerCall; ++i) {
        if (!listing_->next(name)) {
            mergedAll_ = true;
            // The names outlive the listing, as runs_ and merged_ share its runs.
            listing_.reset();
            return false;
        }
        merged_->add(listing_->lastPlace());
    }
    return true;
}

bool ListingRead::siftMore()
{
    if (!shownOf_)
        return false;
    if (!shown_)
        shown_ = std::make_shared<ListedNames>(runs_);
    const std::size_t end = std::min(merged_->size(), shownFrom_ + NamesPerCall);
    for (; shownFrom_ < end; ++shownFrom_)
        if (patternMatchesName(*shownOf_, merged_->name(shownFrom_), key_))
            shown_->add(merged_->place(shownFrom_));
    return shownFrom_ < merged_->size();
}

bool ListingRead::orderMore()
{
    if (order_ == EntryOrder::Folder || ordered_)
        return false;
    if (!ordering_)
        ordering_ = std::make_unique<OrderedListing>(shownOf_ ? shown_ : merged_, std::move(orderFolder_), order_);
    if (ordering_->orderMore())
        return true;
    ordered_ = ordering_->names();
    ordering_.reset();
    return false;
}

const std::shared_ptr<ListedNames>& ListingRead::names() const
{
    if (order_ != EntryOrder::Folder)
        return ordered_;
    return shownOf_ ? shown_ : merged_;
}

bool ListingRead::findsMatches()
{
    if (listing_) {
        listing_->readToEnd();
        failed_ = listing_->readFailed();
    }
    if (failed_)
        return false;
    // Searches the runs themselves, which may not be merged yet. Without shownOf_ the first name
    // found is enough.
    for (const EntryNames& run : *runs_)
        for (std::size_t i = 0; i < run.size(); ++i)
            if (!shownOf_ || patternMatchesName(*shownOf_, run[i], key_))
                return true;
    return false;
}

bool ListingRead::vouchesFor(const Folder& folder, const QString& extension, EntryOrder order)
{
    // Only the shown extension is lowered here, so a listing of "JPG" answers for "jpg".
    return listed_ && lowerAsciiLetters(shownExtension_) == extension && order_ == order && watch_.vouchesFor(folder);
}

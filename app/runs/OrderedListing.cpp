/*
 * Gives the names, taken in the folder's order, their sort keys a batch at a time, then picks them
 * out by the positions the keys lead to. One constructor first drains a finished read into that
 * list.
 */
#include "app/runs/OrderedListing.h"

#include "platform/DirectoryListing.h"

#include <algorithm>

namespace {

// Keys made from names alone cost little: many to a yield.
constexpr std::size_t NameKeysPerCall = 1024;

} // namespace

OrderedListing::OrderedListing(MatchingEntryListing& listing, Folder folder, EntryOrder order)
    : folder_(std::move(folder)),
      order_(order),
      folderOrder_(std::make_shared<ListedNames>(listing.runs())),
      ordering_(folder_, order, listing.namesRead())
{
    listing.keepNames();
    folderOrder_->reserve(listing.namesRead());
    QByteArrayView name;
    while (listing.next(name))
        folderOrder_->add(listing.lastPlace());
}

OrderedListing::OrderedListing(std::shared_ptr<ListedNames> inFolderOrder, Folder folder, EntryOrder order)
    : folder_(std::move(folder)),
      order_(order),
      folderOrder_(std::move(inFolderOrder)),
      ordering_(folder_, order, folderOrder_->size())
{
}

bool OrderedListing::orderMore()
{
    const std::size_t keys = order_ == EntryOrder::DateTaken ? 1 : NameKeysPerCall;
    // Ordered by name, 2500 names take three calls, ending at 1024, 2048 and 2500; the third gives
    // false.
    const std::size_t end = std::min(folderOrder_->size(), ordering_.size() + keys);
    for (std::size_t i = ordering_.size(); i < end; ++i)
        ordering_.add(folderOrder_->name(i));
    return ordering_.size() < folderOrder_->size();
}

std::shared_ptr<ListedNames> OrderedListing::names() const
{
    return folderOrder_->inPositions(ordering_.positions());
}

#include "app/runs/OrderedListing.h"

#include "platform/DirectoryListing.h"

#include <algorithm>
#include <fcntl.h>

namespace {

// Keys made from names alone cost little: many to a yield.
constexpr std::size_t NameKeysPerCall = 1024;

} // namespace

OrderedListing::OrderedListing(MatchingEntryListing& listing, FileDescriptor folder, EntryOrder order)
    : folder_(std::move(folder)),
      order_(order),
      folderOrder_(std::make_shared<ListedNames>(listing.runs())),
      ordering_(folder_.get(), order, listing.namesRead())
{
    listing.keepNames();
    folderOrder_->reserve(listing.namesRead());
    QByteArrayView name;
    while (listing.next(name))
        folderOrder_->add(listing.lastPlace());
}

OrderedListing::OrderedListing(std::shared_ptr<ListedNames> inFolderOrder, FileDescriptor folder, EntryOrder order)
    : folder_(std::move(folder)),
      order_(order),
      folderOrder_(std::move(inFolderOrder)),
      ordering_(folder_.get(), order, folderOrder_->size())
{
}

bool OrderedListing::orderMore()
{
    const std::size_t keys = order_ == EntryOrder::DateTaken ? 1 : NameKeysPerCall;
    const std::size_t end = std::min(folderOrder_->size(), ordering_.size() + keys);
    for (std::size_t i = ordering_.size(); i < end; ++i)
        ordering_.add(folderOrder_->name(i));
    return ordering_.size() < folderOrder_->size();
}

std::shared_ptr<ListedNames> OrderedListing::names() const
{
    return folderOrder_->inPositions(ordering_.positions());
}

FileDescriptor OrderedListing::sameFolder(int directoryFd)
{
    return FileDescriptor(directoryFd >= 0 ? ::fcntl(directoryFd, F_DUPFD_CLOEXEC, 0) : -1);
}

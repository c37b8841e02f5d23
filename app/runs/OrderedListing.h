#pragma once

#include "app/runs/ListedNames.h"
#include "platform/EntryOrder.h"
#include "platform/Folder.h"

#include <QString>
#include <memory>

class MatchingEntryListing;

// A listing read to its end, put into an order other than the folder's: what the list shows
// and what is numbered, in the same order. Its names are handed out as ListedNames, so that a
// rename or a preview of the folder may take them over as they are.
class OrderedListing {
public:
    // `listing` has read the folder (readRun() gave false) and handed out no name yet; its
    // names stay in the runs it read them in. `folder`, open on the folder it read, is
    // where the dates are read.
    OrderedListing(MatchingEntryListing& listing, Folder folder, EntryOrder order);
    // The same for names already handed out in the folder's order.
    OrderedListing(std::shared_ptr<ListedNames> inFolderOrder, Folder folder, EntryOrder order);
    // The ordering reads from the folder this holds.
    OrderedListing(const OrderedListing&) = delete;
    OrderedListing& operator=(const OrderedListing&) = delete;

    // Makes the keys of the next few names: one name's when dates are read from the files,
    // more when the names alone decide. False once every name has its key.
    bool orderMore();
    // The names in order, once orderMore() has given false.
    std::shared_ptr<ListedNames> names() const;
    std::size_t size() const { return folderOrder_->size(); }

private:
    Folder folder_;
    EntryOrder order_;
    std::shared_ptr<ListedNames> folderOrder_;
    EntryOrdering ordering_;
};

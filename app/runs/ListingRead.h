#pragma once

#include "app/runs/ListedNames.h"
#include "platform/EntryOrder.h"
#include "platform/Folder.h"
#include "platform/FolderChangeWatch.h"
#include "platform/NtfsNames.h"

#include <QString>
#include <memory>
#include <optional>

class MatchingEntryListing;
class OrderedListing;

// One read of a folder for a listing, from the first run of names to the names in order,
// with the watch that proves them current. The watch starts before the folder is read, so
// that whatever changes its names from then on is reported; while it vouches, the read can
// serve a later listing of the same folder whose extension matches no name this one's
// does not, from the beginning of its names, wherever the read stands.
class ListingRead {
public:
    ListingRead(const QString& folder, const QString& extension, EntryOrder order);
    ~ListingRead();
    ListingRead(const ListingRead&) = delete;
    ListingRead& operator=(const ListingRead&) = delete;

    // Takes up a listing of `extension` in `order` of the folder `folder` names; false, and
    // nothing changed, when this read cannot serve it.
    bool serve(const QString& folder, const QString& extension, EntryOrder order);

    // Reads the next run of the folder; false once it is read.
    bool readMore();
    // Puts a few more names in order; false once names() holds them all.
    bool putInOrder();
    // The names, in order, once putInOrder() has given false.
    const std::shared_ptr<ListedNames>& names() const;
    // Finishes the reading of the folder and says whether any name matches: what a listing
    // that shows no line yet will show.
    bool findsMatches();

    // The folder could be read to its end and the watch vouches for it so far.
    bool readToItsEnd() const { return !failed_ && watch_.watching(); }
    // Every name was handed out and the count line written.
    void markListed() { listed_ = true; }
    bool listed() const { return listed_; }
    // Listed names of `extension` (as the rename takes it, ASCII letters lowered) in `order`
    // in the very folder `folder` is open on, with no change of its names reported.
    bool vouchesFor(const Folder& folder, const QString& extension, EntryOrder order);

private:
    bool sameNamesAsShown(const ExtensionPattern& pattern) const;
    // Each a few names further, between two yields; false once done.
    bool mergeMore();
    bool siftMore();
    bool orderMore();

    FolderChangeWatch watch_;
    std::unique_ptr<MatchingEntryListing> listing_; // while it reads and merges its runs
    std::shared_ptr<std::vector<EntryNames>> runs_;
    ExtensionPattern readPattern_;            // what the read keeps
    QString shownExtension_;                  // what the listing it serves shows
    std::optional<ExtensionPattern> shownOf_; // where that matches fewer names than the read keeps
    EntryOrder order_;
    Folder orderFolder_; // where the dates are read, for an order other than the folder's
    bool failed_ = false;
    bool listed_ = false;
    // The names in the folder's order, all the read keeps; those shown, where fewer; in order.
    std::shared_ptr<ListedNames> merged_;
    bool mergedAll_ = false;
    std::shared_ptr<ListedNames> shown_;
    std::size_t shownFrom_ = 0; // merged names looked at for shown_
    std::vector<char16_t> key_; // of the name last looked at
    std::unique_ptr<OrderedListing> ordering_;
    std::shared_ptr<ListedNames> ordered_;
};

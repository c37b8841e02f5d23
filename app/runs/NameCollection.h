#pragma once

#include "app/runs/ListedNames.h"
#include "platform/EntryNames.h"
#include "platform/EntryOrder.h"
#include "platform/NamesInRuns.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Folder;
class ListingRead;

// The entries of a folder that match an extension, in the order a series is numbered in,
// which is the collection's one parameter: what the window's listing hands out, what the
// rename and the renumbering collect, what the previews read and what an undo counts.
// Behind it are the listing's read and the watch on its folder: the last listing read to its
// end, or one a newer listing cut short, serves whoever asks next while the watch vouches
// that reading the folder again would give the same names.
class NameCollection {
public:
    NameCollection();
    ~NameCollection();
    NameCollection(const NameCollection&) = delete;
    NameCollection& operator=(const NameCollection&) = delete;

    // A change shows at the next listing.
    void setOrder(EntryOrder order) { order_ = order; }
    EntryOrder order() const { return order_; }

    // The window's listing of `extension` in `folder`: the read under way or the last one
    // listed, where it can serve it, else a new read. Valid until the next call here.
    ListingRead& startListing(const QString& folder, const QString& extension);
    // The listing was handed out in full: its names stay on offer while their folder is
    // watched and was read to its end.
    void listingHandedOut();
    // A run or a preview cut the listing under way short: it lets go of its folder at once.
    // The last listing handed out stays on offer.
    void stopListing();
    // A listing still reading shows no line yet, however many matches the folder holds: this
    // finishes its reading and says whether it found any.
    bool listingUnderWayFindsMatches();

    // What a run collects: the names the last listing handed out, when it listed `extension`
    // (ASCII letters lowered) in this order in the very folder `folder` is open on and
    // the kernel has reported no change of the folder's names since before it was read;
    // taken once, and any listing started afterwards ends the offer. Else the folder's own
    // names, read now: sorted, `onceRead` called between the read and the sort, each kept
    // with its inode when `withInodes`, then put in order, with `yield` called between a few
    // dates read from the files and the next. `mayTakeListed` false reads the folder whatever the listing holds; listed
    // names without inodes do not do `withInodes`.
    struct Collected {
        NamesInRuns names;   // a listing's left in the runs it read them in
        bool listed = false; // the listing's, read before the run began
    };
    struct HowToCollect {
        std::size_t expectedCount = 0;
        bool withInodes = false;
        bool mayTakeListed = true;
        std::function<void()> onceRead;
        std::function<void()> yield;
    };
    Collected collect(const Folder& folder, const QString& extension, const HowToCollect& how);
    // The listing's names on the same terms, left on offer: for a preview, which only reads them.
    std::shared_ptr<const ListedNames> sharedListedNames(const Folder& folder, const QString& extension);
    // How many entries of `folder` match `extension`, as a listing counts them.
    static qint64 count(const QString& folder, const QString& extension);

private:
    std::optional<NamesInRuns> takeListedNames(const Folder& folder, const QString& extension);

    EntryOrder order_ = EntryOrder::Folder;
    std::unique_ptr<ListingRead> read_; // under way, or handed out and on offer
};

#pragma once

#include "platform/EntryNames.h"
#include "platform/Folder.h"

#include <QByteArrayView>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The order a series is numbered in. The folder's order is the designed one; the others
// start from it and keep it between entries they cannot tell apart. The values are stored.
enum class EntryOrder : std::int32_t {
    Folder = 0,
    DateTaken = 1,  // EXIF date taken, else the file's modification time
    NameNumbers = 2 // by name, the numbers in it by value
};

// A stored value as an order; anything unknown is the folder's order.
EntryOrder entryOrderFromStored(std::int32_t stored);

// Puts names that come in the folder's order into another order, one name at a time so
// that the caller can yield between them while dates are read.
class EntryOrdering {
public:
    // `folder` is the open folder the names are entries of; it outlives the ordering.
    EntryOrdering(const Folder& folder, EntryOrder order, std::size_t expectedCount = 0);

    // The next name in the folder's order.
    void add(QByteArrayView name);
    std::size_t size() const { return count_; }
    // The positions of the names added, in the order asked for: a stable sort, so that
    // entries with equal keys keep the folder's order.
    std::vector<std::uint32_t> positions() const;

private:
    const Folder* folder_;
    EntryOrder order_;
    std::size_t count_ = 0;
    std::vector<std::int64_t> times_;
    std::vector<std::u16string> nameKeys_;
};

// The names in `order`; `betweenNames` runs before each name's key is made, where given.
EntryNames orderedEntries(const Folder& folder, EntryNames names, EntryOrder order,
                          const std::function<void()>& betweenNames = {});
// The names at `positions` of `names`, in that order, with their inodes where they have them.
EntryNames reorderedEntries(const EntryNames& names, const std::vector<std::uint32_t>& positions);

/*
 * Sorts a folder's names by one key per name, ties keeping the order they came in. Names are added
 * one at a time, each turned into a time or a name key, and the sort then yields a list of
 * positions. That list is applied either to the names themselves or to a fresh copy of them. For
 * the folder's own order no keys are made and the positions simply count up.
 */
#include "platform/EntryOrder.h"

#include "platform/NaturalNameOrder.h"
#include "platform/PhotoTakenTime.h"

#include <algorithm>
#include <numeric>

EntryOrder entryOrderFromStored(std::int32_t stored)
{
    switch (stored) {
    case static_cast<std::int32_t>(EntryOrder::DateTaken):
        return EntryOrder::DateTaken;
    case static_cast<std::int32_t>(EntryOrder::NameNumbers):
        return EntryOrder::NameNumbers;
    default:
        return EntryOrder::Folder;
    }
}

EntryOrdering::EntryOrdering(const Folder& folder, EntryOrder order, std::size_t expectedCount)
    : folder_(&folder), order_(order)
{
    if (order_ == EntryOrder::DateTaken)
        times_.reserve(expectedCount);
    else if (order_ == EntryOrder::NameNumbers)
        nameKeys_.reserve(expectedCount);
}

void EntryOrdering::add(QByteArrayView name)
{
    ++count_;
    if (order_ == EntryOrder::DateTaken)
        times_.push_back(takenTimeOrModified(*folder_, name));
    else if (order_ == EntryOrder::NameNumbers)
        nameKeys_.push_back(naturalOrderKey(name));
}

std::vector<std::uint32_t> EntryOrdering::positions() const
{
    std::vector<std::uint32_t> positions(count_);
    std::iota(positions.begin(), positions.end(), std::uint32_t(0));
    // Times 30, 10, 30 give positions 1, 0, 2: each element is the index of the name that goes
    // there, as EntryNames::reorder() takes it.
    if (order_ == EntryOrder::DateTaken)
        std::stable_sort(positions.begin(), positions.end(),
                         [this](std::uint32_t a, std::uint32_t b) { return times_[a] < times_[b]; });
    else if (order_ == EntryOrder::NameNumbers)
        std::stable_sort(positions.begin(), positions.end(),
                         [this](std::uint32_t a, std::uint32_t b) { return nameKeys_[a] < nameKeys_[b]; });
    return positions;
}

EntryNames orderedEntries(const Folder& folder, EntryNames names, EntryOrder order,
                          const std::function<void()>& betweenNames)
{
    // No keys are needed here, so betweenNames is not called at all.
    if (order == EntryOrder::Folder)
        return names;
    EntryOrdering ordering(folder, order, names.size());
    for (QByteArrayView name : names) {
        if (betweenNames)
            betweenNames();
        ordering.add(name);
    }
    names.reorder(ordering.positions());
    return names;
}

EntryNames reorderedEntries(const EntryNames& names, const std::vector<std::uint32_t>& positions)
{
    std::vector<char> bytes;
    // byteCount() leaves out the NULs, so one byte per name is added back for them.
    bytes.reserve(names.byteCount() + names.size());
    std::vector<EntryNames::Span> order;
    order.reserve(positions.size());
    std::vector<std::uint64_t> inodes;
    // hasInodes() is also true for an empty list, hence the second test.
    const bool withInodes = names.hasInodes() && !names.empty();
    if (withInodes)
        inodes.reserve(positions.size());
    for (const std::uint32_t position : positions) {
        const QByteArrayView name = names[position];
        // The offset is the buffer's size before this name's bytes go in, so the span must be
        // recorded first.
        order.push_back({static_cast<std::uint32_t>(bytes.size()), static_cast<std::uint32_t>(name.size())});
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back('\0');
        if (withInodes)
            inodes.push_back(names.inode(position));
    }
    return EntryNames(std::move(bytes), std::move(order), std::move(inodes));
}

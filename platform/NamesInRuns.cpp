/*
 * Holds an order of names as indices into runs that stay put, so reordering rewrites only the
 * index list; inOneBuffer walks that order to copy the names out.
 */
#include "platform/NamesInRuns.h"

#include <algorithm>

NamesInRuns::NamesInRuns(EntryNames names) : oneRun_(true)
{
    auto runs = std::make_shared<std::vector<EntryNames>>();
    runs->push_back(std::move(names));
    runs_ = std::move(runs);
}

NamesInRuns::NamesInRuns(std::shared_ptr<const std::vector<EntryNames>> runs, std::vector<std::uint32_t> places)
    : runs_(std::move(runs)), places_(std::move(places))
{
}

bool NamesInRuns::hasInodes() const
{
    return !runs_ || std::all_of(runs_->begin(), runs_->end(), [](const EntryNames& run) { return run.hasInodes(); });
}

void NamesInRuns::reorder(const std::vector<std::uint32_t>& positions)
{
    // With one run, empty places_ stands for the run's own order, so the positions already are the
    // places.
    if (oneRun_ && places_.empty()) {
        places_ = positions;
        return;
    }
    std::vector<std::uint32_t> places;
    places.reserve(positions.size());
    // Positions count in the current order, not in the runs: places_ {5, 2, 9} with positions {2,
    // 0, 1} becomes {9, 5, 2}.
    for (const std::uint32_t position : positions)
        places.push_back(places_[position]);
    places_ = std::move(places);
}

EntryNames NamesInRuns::inOneBuffer() const
{
    std::vector<char> bytes;
    std::vector<EntryNames::Span> order;
    order.reserve(size());
    std::vector<std::uint64_t> inodes;
    const bool withInodes = hasInodes() && !empty();
    if (withInodes)
        inodes.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) {
        const QByteArrayView name = (*this)[i];
        // Taken before the bytes are appended, the length without the NUL: "ab" then "c" give {0,
        // 2} and {3, 1}.
        order.push_back({static_cast<std::uint32_t>(bytes.size()), static_cast<std::uint32_t>(name.size())});
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back('\0');
        if (withInodes)
            inodes.push_back(inode(i));
    }
    return EntryNames(std::move(bytes), std::move(order), std::move(inodes));
}

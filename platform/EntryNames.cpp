#include "platform/EntryNames.h"

#include "platform/FreedMemory.h"

EntryNames EntryNames::gathered(std::vector<EntryNames>& runs, const std::vector<std::uint32_t>& places)
{
    std::vector<std::uint32_t> runStarts;
    runStarts.reserve(runs.size());
    std::size_t bytesInAll = 0;
    bool withInodes = !places.empty();
    for (const EntryNames& run : runs) {
        runStarts.push_back(static_cast<std::uint32_t>(bytesInAll));
        bytesInAll += run.bytes_.size();
        withInodes = withInodes && (run.empty() || !run.inodes_.empty());
    }
    std::vector<Span> order;
    order.reserve(places.size());
    std::vector<std::uint64_t> inodes;
    if (withInodes)
        inodes.reserve(places.size());
    for (const std::uint32_t place : places) {
        const EntryNames& run = runs[runOf(place)];
        const std::uint32_t index = indexOf(place);
        const Span span = run.order_[index];
        order.push_back({runStarts[runOf(place)] + span.offset, span.length});
        if (withInodes)
            inodes.push_back(run.inodes_[index]);
    }
    // The bytes keep their runs' layout, which the spans above point into. The pages of
    // the runs copied so far go back as the copy grows.
    std::vector<char> bytes;
    bytes.reserve(bytesInAll);
    constexpr std::size_t runsBetweenReturns = 64;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        bytes.insert(bytes.end(), runs[i].bytes_.begin(), runs[i].bytes_.end());
        runs[i] = EntryNames();
        if ((i + 1) % runsBetweenReturns == 0)
            returnFreedPages();
    }
    return EntryNames(std::move(bytes), std::move(order), std::move(inodes));
}

void EntryNames::reorder(const std::vector<std::uint32_t>& positions)
{
    std::vector<Span> order;
    order.reserve(positions.size());
    for (const std::uint32_t position : positions)
        order.push_back(order_[position]);
    order_ = std::move(order);
    if (inodes_.empty())
        return;
    std::vector<std::uint64_t> inodes;
    inodes.reserve(positions.size());
    for (const std::uint32_t position : positions)
        inodes.push_back(inodes_[position]);
    inodes_ = std::move(inodes);
}

/*
 * Rearranges names by rebuilding the span table and, where present, the inode table from the same
 * positions, which index the old order, so both stay in step.
 */
#include "platform/EntryNames.h"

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

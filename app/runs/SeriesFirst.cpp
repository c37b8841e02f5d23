/*
 * Sorts positions rather than names: members of the series by number, then the rest as they came,
 * so the caller can reorder its own collection.
 */
#include "app/runs/SeriesFirst.h"

#include <algorithm>
#include <optional>

std::vector<std::uint32_t> seriesFirstPositions(const MaskNumberedNames& series, std::size_t count,
                                                const std::function<QByteArrayView(std::size_t)>& nameAt)
{
    struct Member {
        int number;
        std::uint32_t position;
    };
    std::vector<Member> members;
    std::vector<std::uint32_t> others;
    for (std::size_t i = 0; i < count; ++i) {
        if (const std::optional<int> number = series.numberOf(nameAt(i)))
            members.push_back({*number, static_cast<std::uint32_t>(i)});
        else
            others.push_back(static_cast<std::uint32_t>(i));
    }
    std::stable_sort(members.begin(), members.end(),
                     [](const Member& a, const Member& b) { return a.number < b.number; });
    // For numbers 1000, none and 2 at positions 0, 1 and 2, members give 2, 0 and the other entry
    // follows: 2, 0, 1.
    std::vector<std::uint32_t> positions;
    positions.reserve(count);
    for (const Member& member : members)
        positions.push_back(member.position);
    positions.insert(positions.end(), others.begin(), others.end());
    return positions;
}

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
    if (oneRun_ && places_.empty()) {
        places_ = positions;
        return;
    }
    std::vector<std::uint32_t> places;
    places.reserve(positions.size());
    for (const std::uint32_t position : positions)
        places.push_back(places_[position]);
    places_ = std::move(places);
}

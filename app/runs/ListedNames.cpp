#include "app/runs/ListedNames.h"

#include "platform/ShownNames.h"

#include <utility>

QString ListedNames::line(std::size_t index) const
{
    if (index >= places_.size())
        return QString();
    const std::uint32_t place = places_[index];
    const EntryNames& run = (*runs_)[place >> EntryNames::PlaceIndexBits];
    const std::size_t within = place & ((std::uint32_t(1) << EntryNames::PlaceIndexBits) - 1);
    return within < run.size() ? shownName(run[within]) : QString();
}

EntryNames ListedNames::takeInOrder()
{
    const std::vector<std::uint32_t> places = std::exchange(places_, {});
    if (runs_.use_count() > 1) {
        std::vector<EntryNames> copy = *runs_;
        return EntryNames::gathered(copy, places);
    }
    EntryNames names = EntryNames::gathered(*runs_, places);
    runs_->clear();
    return names;
}

EntryNames ListedNames::copyInOrder() const
{
    std::vector<EntryNames> copy = *runs_;
    return EntryNames::gathered(copy, places_);
}

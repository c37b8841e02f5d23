/*
 * Turns stored places, each a run and an index within it, into name bytes, and passes the names on
 * by giving up the runs and places or by sharing the runs and copying the places.
 */
#include "app/runs/ListedNames.h"

#include "platform/ShownNames.h"

#include <utility>

QString ListedNames::line(std::size_t index) const
{
    return index < places_.size() ? shownName(name(index)) : QString();
}

QByteArrayView ListedNames::name(std::size_t index) const
{
    if (index >= places_.size())
        return {};
    const EntryNames& run = (*runs_)[EntryNames::runOf(places_[index])];
    const std::size_t within = EntryNames::indexOf(places_[index]);
    // A place past its run's end gives an empty name too.
    return within < run.size() ? run[within] : QByteArrayView();
}

NamesInRuns ListedNames::takeInOrder()
{
    NamesInRuns names(std::move(runs_), std::exchange(places_, {}));
    runs_.reset();
    return names;
}

NamesInRuns ListedNames::sharedInOrder() const
{
    return NamesInRuns(runs_, places_);
}

std::shared_ptr<ListedNames> ListedNames::inPositions(const std::vector<std::uint32_t>& positions) const
{
    auto names = std::make_shared<ListedNames>(runs_);
    names->reserve(positions.size());
    // Positions go unchecked into places_, so each must be below size().
    for (const std::uint32_t position : positions)
        names->add(places_[position]);
    return names;
}

#pragma once

#include "app/runs/LineSource.h"
#include "platform/EntryNames.h"
#include "platform/Folder.h"
#include "platform/NamesInRuns.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The names a listing hands out, in order, as places in the runs it read them in: the list
// draws its lines from them, and a rename of the same folder and extension may take them
// over as its collection while the folder is proven unchanged, instead of reading a large
// folder a second time.
class ListedNames : public LineSource {
public:
    explicit ListedNames(std::shared_ptr<std::vector<EntryNames>> runs) : runs_(std::move(runs)) {}

    QString line(std::size_t index) const override;
    // The name's bytes; empty past the end.
    QByteArrayView name(std::size_t index) const;
    void reserve(std::size_t names) { places_.reserve(names); }
    void add(std::uint32_t place) { places_.push_back(place); }
    std::size_t size() const { return places_.size(); }
    // Where name(index) lies in the runs.
    std::uint32_t place(std::size_t index) const { return places_[index]; }
    // The same names from the same runs, those at `positions` in that order.
    std::shared_ptr<ListedNames> inPositions(const std::vector<std::uint32_t>& positions) const;
    // The names in their order, left in their runs, with their inodes where they were read
    // with them; they are gone from here afterwards (as lines too).
    NamesInRuns takeInOrder();
    // The same, leaving the names here too (the runs shared, their places copied).
    NamesInRuns sharedInOrder() const;

private:
    std::shared_ptr<std::vector<EntryNames>> runs_;
    std::vector<std::uint32_t> places_;
};

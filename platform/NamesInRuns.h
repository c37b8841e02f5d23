#pragma once

#include "platform/EntryNames.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <memory>
#include <vector>

// Entry names in an order of their own, left in the runs they were read in: a listing merges
// sorted runs, and its order is a place in those runs for each name (four bytes), so that
// taking its names over copies none of them. The runs may be shared with whoever else reads
// them (the list drawing its lines); no one changes them.
class NamesInRuns {
public:
    NamesInRuns() = default;
    // One buffer of names, in its own order.
    explicit NamesInRuns(EntryNames names);
    // The names at `places` (EntryNames::place) in `runs`, in that order.
    NamesInRuns(std::shared_ptr<const std::vector<EntryNames>> runs, std::vector<std::uint32_t> places);

    std::size_t size() const { return runs_ ? (places_.empty() && oneRun_ ? (*runs_)[0].size() : places_.size()) : 0; }
    bool empty() const { return size() == 0; }
    QByteArrayView operator[](std::size_t index) const
    {
        const Where at = where(index);
        return (*runs_)[at.run][at.index];
    }
    // The name as a QByteArray that borrows the runs (no copy): valid while this lives.
    QByteArray borrowed(std::size_t index) const
    {
        const Where at = where(index);
        return (*runs_)[at.run].borrowed(at.index);
    }
    // Whether every name comes with the inode number the directory read gave for it.
    bool hasInodes() const;
    std::uint64_t inode(std::size_t index) const
    {
        const Where at = where(index);
        return (*runs_)[at.run].inode(at.index);
    }
    // Puts the names at `positions` (each once) in that order; the names stay where they are.
    void reorder(const std::vector<std::uint32_t>& positions);
    // The names in their order copied into one buffer, with their inodes where every name has
    // one, for what must have them so.
    EntryNames inOneBuffer() const;

private:
    struct Where {
        std::size_t run;
        std::size_t index;
    };
    Where where(std::size_t index) const
    {
        if (oneRun_)
            return {0, places_.empty() ? index : places_[index]};
        const std::uint32_t place = places_[index];
        return {EntryNames::runOf(place), EntryNames::indexOf(place)};
    }

    std::shared_ptr<const std::vector<EntryNames>> runs_;
    // Places in the runs; with one run, plain indices into it, none for its own order.
    std::vector<std::uint32_t> places_;
    bool oneRun_ = false;
};

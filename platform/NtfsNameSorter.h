#pragma once

#include "EntryNames.h"

#include <QByteArrayView>
#include <QStringView>
#include <array>
#include <cstdint>
#include <vector>

// Appends the name's NTFS sort key (see NtfsNames.h) to `key`: the name decoded (invalid
// bytes as U+FFFD) and upcased unit by unit.
void appendNtfsKey(QByteArrayView name, std::vector<char16_t>& key);

// Collects entry names and hands them back in NTFS order, names that differ only in case or
// in undecodable bytes ordered by their raw bytes. Built for large folders: the names go
// into one buffer, each key is built once, and its first code units sit inline in the sort
// records, so most comparisons touch no other memory and most names need no key storage
// beyond their record.
class NtfsNameSorter {
public:
    // Room for about this many names, so that collecting them does not reallocate.
    void reserve(std::size_t names);
    // Builds the key of `name` as the candidate; the view stays valid until the next call.
    QStringView stage(QByteArrayView name);
    // Keeps the candidate staged last.
    void keepStaged();
    std::size_t size() const { return records_.size(); }
    // The kept names in order; the sorter is empty afterwards.
    EntryNames takeSorted();

private:
    static constexpr std::size_t InlineUnits = 16;
    struct Record {
        std::array<std::uint64_t, InlineUnits / 4> head{}; // units 0..15, the first in the high bits
        std::uint32_t tail = 0;                            // units from 16 on, in tails_
        std::uint32_t name = 0;                            // offset in bytes_
        std::uint16_t keyLength = 0;
        std::uint16_t nameLength = 0;
    };

    // The item the sort moves: the units just after the prefix all names share, packed so
    // that most comparisons end here, and the record to consult when they are alike.
    struct SortItem {
        std::uint64_t window = 0;
        std::uint32_t record = 0;
    };

    bool less(const Record& a, const Record& b) const;
    char16_t unitAt(const Record& record, std::size_t index) const;
    void narrowSharedPrefix();
    void sortItems(std::vector<SortItem>& items) const;

    std::vector<char16_t> key_; // the staged candidate's key
    std::vector<char16_t> tails_;
    std::vector<Record> records_;
    std::vector<char> bytes_; // the kept names, each followed by a NUL
    std::vector<char16_t> firstKey_;
    std::size_t sharedPrefix_ = 0; // units every kept key begins with
    bool wideUnits_ = false;       // some kept key holds a unit above U+00FF
    QByteArrayView staged_;
};

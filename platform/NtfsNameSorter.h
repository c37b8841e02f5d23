#pragma once

#include "platform/EntryNames.h"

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
// into one buffer with no record of their own beyond their place in it, and the sort moves
// the names' places, each with a 32-bit key made from the units just past the prefix all
// names share, so that most names are ordered without a look at their bytes; only names
// alike there are compared on their next units.
class NtfsNameSorter {
public:
    // Room for about this many names, so that collecting them does not reallocate.
    void reserve(std::size_t names);
    // Builds the key of `name` as the candidate; the view stays valid until the next call.
    QStringView stage(QByteArrayView name);
    // Keeps the inode numbers given to keepStaged, handed back with the names.
    void keepInodes() { keepInodes_ = true; }
    // Keeps the candidate staged last.
    void keepStaged(std::uint64_t inode = 0);
    // Keeps a name of ASCII bytes (isAsciiBytes), with no key staged: its key is its bytes
    // with a to z upcased.
    void keepAscii(QByteArrayView name, std::uint64_t inode = 0);
    std::size_t size() const { return kept_.size(); }
    // The kept names in order; the sorter is empty afterwards.
    EntryNames takeSorted();

private:
    // The item names alike in their keys are sorted by: eight units of the key (four where
    // some unit does not fit a byte) from a place on, and the kept name they belong to.
    struct [[gnu::packed]] SortItem {
        std::uint64_t window = 0;
        std::uint32_t name = 0;
    };

    using Items = std::vector<SortItem>::iterator;

    bool fits(QByteArrayView name, std::size_t keyLength) const;
    void keepBytes(QByteArrayView name, std::uint64_t inode);
    void narrowSharedPrefix();
    std::uint64_t windowOf(const EntryNames::Span& name, std::size_t from, std::vector<char16_t>& key) const;
    std::vector<EntryNames::Span> byPackedWindows() const;
    void sortAlikeKeys(std::vector<EntryNames::Span>& order) const;
    void sortFrom(Items begin, Items end, std::size_t from, std::vector<SortItem>& spare) const;
    static void sortByWindows(Items begin, Items end, std::vector<SortItem>& spare);
    void sortByBytes(Items begin, Items end) const;
    static void sortByKey(std::vector<EntryNames::Span>& items);
    QByteArrayView bytesOf(const EntryNames::Span& name) const
    {
        return QByteArrayView(bytes_.data() + name.offset, name.length);
    }

    std::vector<char16_t> key_; // the staged candidate's key
    std::vector<EntryNames::Span> kept_;
    std::vector<std::uint64_t> inodes_; // of the kept names, when kept
    bool keepInodes_ = false;
    std::vector<char> bytes_; // the kept names, each followed by a NUL
    std::vector<char16_t> firstKey_;
    std::size_t sharedPrefix_ = 0; // units every kept key begins with
    bool wideUnits_ = false;       // some kept key holds a unit above U+00FF
    bool nonAsciiKept_ = false;    // some kept name holds a byte beyond ASCII
    QByteArrayView staged_;
};

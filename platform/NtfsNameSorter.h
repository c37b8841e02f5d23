#pragma once

#include <QByteArray>
#include <QStringView>
#include <array>
#include <cstdint>
#include <vector>

// Collects entry names and hands them back in NTFS order (see NtfsNames.h), names that
// differ only in case or in undecodable bytes ordered by their raw bytes. Built for large
// folders: each name is decoded and upcased once, into one shared buffer, and the first
// code units sit inline in the sort records so most comparisons touch no other memory.
class NtfsNameSorter {
public:
    // Decodes and upcases `name` as the candidate; the view stays valid until the next call.
    QStringView stage(QByteArray name);
    // Keeps the candidate staged last.
    void keepStaged();
    std::vector<QByteArray> takeSorted();

private:
    static constexpr std::size_t InlineUnits = 16;
    struct Record {
        std::array<std::uint64_t, InlineUnits / 4> head {}; // units 0..15, the first in the high bits
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        std::uint32_t name = 0;
    };

    bool less(const Record& a, const Record& b) const;

    std::vector<char16_t> units_;
    std::vector<Record> records_;
    std::vector<QByteArray> names_;
    QByteArray stagedName_;
    std::size_t stagedOffset_ = 0;
};

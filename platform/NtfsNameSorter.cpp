#include "platform/NtfsNameSorter.h"

#include "platform/NtfsNames.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace {

bool isAscii(QByteArrayView bytes)
{
    unsigned char seen = 0;
    for (const char byte : bytes)
        seen |= static_cast<unsigned char>(byte);
    return seen < 0x80;
}

// A name whose key or bytes would not fit a record cannot come from a file system (names
// are at most 255 bytes); it is left out rather than mis-sorted.
constexpr std::size_t MaxLength = std::numeric_limits<std::uint16_t>::max();

} // namespace

void appendNtfsKey(QByteArrayView name, std::vector<char16_t>& key)
{
    if (isAscii(name)) {
        // Of the ASCII characters, only a to z have an uppercase form.
        const std::size_t at = key.size();
        key.resize(at + static_cast<std::size_t>(name.size()));
        char16_t* out = key.data() + at;
        for (const char byte : name)
            *out++ = static_cast<char16_t>(byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte);
        return;
    }
    const QString decoded = QString::fromUtf8(name);
    for (const QChar unit : decoded)
        key.push_back(ntfsUpcase(unit.unicode()));
}

void NtfsNameSorter::reserve(std::size_t names)
{
    kept_.reserve(names);
    if (keepInodes_)
        inodes_.reserve(names);
    bytes_.reserve(names * 16);
}

QStringView NtfsNameSorter::stage(QByteArrayView name)
{
    staged_ = name;
    key_.clear();
    appendNtfsKey(name, key_);
    return QStringView(key_.data(), static_cast<qsizetype>(key_.size()));
}

void NtfsNameSorter::keepStaged(std::uint64_t inode)
{
    if (key_.size() > MaxLength || static_cast<std::size_t>(staged_.size()) > MaxLength
        || bytes_.size() + static_cast<std::size_t>(staged_.size()) + 1 > std::numeric_limits<std::uint32_t>::max())
        return;
    kept_.push_back({static_cast<std::uint32_t>(bytes_.size()), static_cast<std::uint32_t>(staged_.size())});
    if (keepInodes_)
        inodes_.push_back(inode);
    bytes_.insert(bytes_.end(), staged_.begin(), staged_.end());
    bytes_.push_back('\0');
    narrowSharedPrefix();
}

void NtfsNameSorter::narrowSharedPrefix()
{
    for (const char16_t unit : key_)
        wideUnits_ |= unit > 0xFF;
    if (kept_.size() == 1) {
        firstKey_ = key_;
        sharedPrefix_ = key_.size();
        return;
    }
    const std::size_t limit = std::min(sharedPrefix_, key_.size());
    std::size_t same = 0;
    while (same < limit && key_[same] == firstKey_[same])
        ++same;
    sharedPrefix_ = same;
}

// Units are never 0 (names hold no NUL), so the zero padding of a short key sorts a name
// before every longer name it begins.
std::uint64_t NtfsNameSorter::windowOf(const EntryNames::Span& name, std::vector<char16_t>& key) const
{
    const std::size_t unitBits = wideUnits_ ? 16 : 8;
    const std::size_t windowUnits = 64 / unitBits;
    key.clear();
    appendNtfsKey(bytesOf(name), key);
    std::uint64_t window = 0;
    for (std::size_t unit = sharedPrefix_; unit < sharedPrefix_ + windowUnits; ++unit)
        window = window << unitBits | (unit < key.size() ? key[unit] : 0);
    return window;
}

// Every key begins with the shared prefix, so the order is decided by what follows it: the
// next eight units (four when some unit does not fit a byte) decide it for most names, and
// only names alike there have their keys built again and compared in full.
EntryNames NtfsNameSorter::takeSorted()
{
    std::vector<SortItem> items(kept_.size());
    for (std::size_t i = 0; i < kept_.size(); ++i)
        items[i] = {windowOf(kept_[i], key_), static_cast<std::uint32_t>(i)};
    sortItems(items);
    std::vector<EntryNames::Span> order;
    order.reserve(items.size());
    for (const SortItem& item : items)
        order.push_back(kept_[item.name]);
    std::vector<EntryNames::Span>().swap(kept_);
    std::vector<std::uint64_t> inodes;
    if (keepInodes_) {
        inodes.reserve(items.size());
        for (const SortItem& item : items)
            inodes.push_back(inodes_[item.name]);
        std::vector<std::uint64_t>().swap(inodes_);
    }
    std::vector<SortItem>().swap(items);
    std::vector<char16_t>().swap(firstKey_);
    sharedPrefix_ = 0;
    wideUnits_ = false;
    key_.clear();
    staged_ = {};
    return EntryNames(std::exchange(bytes_, std::vector<char>()), std::move(order), std::move(inodes));
}

// Names alike in their windows, by their whole keys, then by their raw bytes.
void NtfsNameSorter::sortAlike(std::vector<SortItem>::iterator begin, std::vector<SortItem>::iterator end) const
{
    struct Keyed {
        std::u16string key;
        QByteArrayView bytes;
        std::uint32_t name;
    };
    std::vector<Keyed> alike;
    alike.reserve(static_cast<std::size_t>(end - begin));
    std::vector<char16_t> key;
    for (auto item = begin; item != end; ++item) {
        key.clear();
        appendNtfsKey(bytesOf(kept_[item->name]), key);
        alike.push_back({std::u16string(key.begin(), key.end()), bytesOf(kept_[item->name]), item->name});
    }
    std::sort(alike.begin(), alike.end(), [](const Keyed& a, const Keyed& b) {
        if (const int byKey = a.key.compare(b.key); byKey != 0)
            return byKey < 0;
        return a.bytes < b.bytes;
    });
    for (const Keyed& keyed : alike)
        (begin++)->name = keyed.name;
}

// Items by their windows: a radix sort, a byte at a time from the lowest, skipping the
// bytes in which all windows agree; then each run of equal windows by the full order.
void NtfsNameSorter::sortItems(std::vector<SortItem>& items) const
{
    {
        std::vector<SortItem> spare(items.size());
        for (int shift = 0; shift < 64; shift += 8) {
            std::array<std::size_t, 256> counts{};
            for (const SortItem& item : items)
                ++counts[(item.window >> shift) & 0xFF];
            if (std::find(counts.begin(), counts.end(), items.size()) != counts.end())
                continue;
            std::size_t start = 0;
            for (std::size_t& count : counts)
                start += std::exchange(count, start);
            for (const SortItem& item : items)
                spare[counts[(item.window >> shift) & 0xFF]++] = item;
            items.swap(spare);
        }
    }
    for (auto run = items.begin(); run != items.end();) {
        const auto end = std::find_if(run, items.end(),
                                      [&](const SortItem& item) { return item.window != run->window; });
        if (end - run > 1)
            sortAlike(run, end);
        run = end;
    }
}

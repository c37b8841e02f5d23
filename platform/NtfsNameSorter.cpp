#include "platform/NtfsNameSorter.h"

#include "platform/NtfsNames.h"

#include <QString>
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// A name whose key or bytes would not fit a record cannot come from a file system (names
// are at most 255 bytes); it is left out rather than mis-sorted.
constexpr std::size_t MaxLength = std::numeric_limits<std::uint16_t>::max();

// Below this many items, comparing windows costs less than a radix sort's passes.
constexpr std::ptrdiff_t RadixSortFrom = 256;

char16_t upcasedAscii(char byte)
{
    // Of the ASCII characters, only a to z have an uppercase form.
    return static_cast<char16_t>(byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte);
}

// Up to eight ASCII bytes from `bytes`, upcased, the first in the highest byte, zero after
// the last. `room` bytes may be read from `bytes` on.
std::uint64_t upcasedAsciiWindow(const char* bytes, std::size_t length, std::size_t room)
{
    std::uint64_t word = 0;
    if (room >= 8 && std::endian::native == std::endian::little) {
        std::memcpy(&word, bytes, sizeof word);
        if (length < 8)
            word &= (std::uint64_t{1} << (8 * length)) - 1;
    } else {
        std::memcpy(&word, bytes, std::min<std::size_t>(length, 8));
    }
    word = asciiUpcasedWord(word);
    if constexpr (std::endian::native == std::endian::little)
        word = __builtin_bswap64(word);
    return word;
}

} // namespace

void appendNtfsKey(QByteArrayView name, std::vector<char16_t>& key)
{
    if (isAsciiBytes(name)) {
        const std::size_t at = key.size();
        key.resize(at + static_cast<std::size_t>(name.size()));
        char16_t* out = key.data() + at;
        for (const char byte : name)
            *out++ = upcasedAscii(byte);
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

bool NtfsNameSorter::fits(QByteArrayView name, std::size_t keyLength) const
{
    const auto length = static_cast<std::size_t>(name.size());
    return keyLength <= MaxLength && length <= MaxLength
           && bytes_.size() + length + 1 <= std::numeric_limits<std::uint32_t>::max();
}

void NtfsNameSorter::keepBytes(QByteArrayView name, std::uint64_t inode)
{
    kept_.push_back({static_cast<std::uint32_t>(bytes_.size()), static_cast<std::uint32_t>(name.size())});
    if (keepInodes_)
        inodes_.push_back(inode);
    bytes_.insert(bytes_.end(), name.begin(), name.end());
    bytes_.push_back('\0');
}

void NtfsNameSorter::keepStaged(std::uint64_t inode)
{
    if (!fits(staged_, key_.size()))
        return;
    keepBytes(staged_, inode);
    nonAsciiKept_ |= !isAsciiBytes(staged_);
    narrowSharedPrefix();
}

void NtfsNameSorter::keepAscii(QByteArrayView name, std::uint64_t inode)
{
    const auto length = static_cast<std::size_t>(name.size());
    if (!fits(name, length))
        return;
    keepBytes(name, inode);
    if (kept_.size() == 1) {
        firstKey_.resize(length);
        for (std::size_t i = 0; i < length; ++i)
            firstKey_[i] = upcasedAscii(name[i]);
        sharedPrefix_ = length;
        return;
    }
    const std::size_t limit = std::min(sharedPrefix_, length);
    std::size_t same = 0;
    while (same < limit && upcasedAscii(name[same]) == firstKey_[same])
        ++same;
    sharedPrefix_ = same;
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

// The key's units from `from` on, as many as a window holds, the first in the highest bits.
// Units are never 0 (names hold no NUL), so the zero padding of a short key sorts a name
// before every longer name it begins.
std::uint64_t NtfsNameSorter::windowOf(const EntryNames::Span& name, std::size_t from, std::vector<char16_t>& key) const
{
    const std::size_t unitBits = wideUnits_ ? 16 : 8;
    const std::size_t windowUnits = 64 / unitBits;
    const QByteArrayView bytes = bytesOf(name);
    std::uint64_t window = 0;
    if (!nonAsciiKept_ || isAsciiBytes(bytes)) {
        const auto length = static_cast<std::size_t>(bytes.size());
        if (!wideUnits_)
            return from < length
                       ? upcasedAsciiWindow(bytes.data() + from, length - from, bytes_.size() - (name.offset + from))
                       : 0;
        for (std::size_t unit = from; unit < from + windowUnits; ++unit)
            window = window << unitBits | (unit < length ? upcasedAscii(bytes[static_cast<qsizetype>(unit)]) : 0);
        return window;
    }
    key.clear();
    appendNtfsKey(bytes, key);
    for (std::size_t unit = from; unit < from + windowUnits; ++unit)
        window = window << unitBits | (unit < key.size() ? key[unit] : 0);
    return window;
}

// Until the gather in takeSorted, each item is a span whose offset holds the key and whose
// length holds the name's place among the kept names; the gather turns each into the span
// of its name, so the order needs no memory of its own.
std::vector<EntryNames::Span> NtfsNameSorter::byPackedWindows() const
{
    const std::size_t count = kept_.size();
    std::vector<char16_t> key;
    std::array<std::array<std::uint32_t, 256>, 8> seen{};
    for (const EntryNames::Span& name : kept_) {
        const std::uint64_t window = windowOf(name, sharedPrefix_, key);
        for (std::size_t byte = 0; byte < 8; ++byte)
            ++seen[byte][(window >> (8 * byte)) & 0xFF];
    }
    std::array<std::array<std::uint8_t, 256>, 8> rank{};
    std::array<unsigned, 8> width{};
    unsigned packedBits = 0;
    for (std::size_t byte = 0; byte < 8; ++byte) {
        unsigned values = 0;
        for (std::size_t value = 0; value < 256; ++value) {
            rank[byte][value] = static_cast<std::uint8_t>(values);
            values += seen[byte][value] != 0 ? 1 : 0;
        }
        width[byte] = values > 1 ? static_cast<unsigned>(std::bit_width(values - 1)) : 0;
        packedBits += width[byte];
    }

    std::vector<EntryNames::Span> order;
    order.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t window = windowOf(kept_[i], sharedPrefix_, key);
        std::uint64_t packed = 0;
        for (std::size_t byte = 8; byte-- > 0;)
            packed = packed << width[byte] | rank[byte][(window >> (8 * byte)) & 0xFF];
        order.push_back({static_cast<std::uint32_t>(packedBits > 32 ? packed >> (packedBits - 32) : packed),
                         static_cast<std::uint32_t>(i)});
    }
    return order;
}

// The runs of equal keys in `order`, sorted by key, each by its names' windows and what
// follows them.
void NtfsNameSorter::sortAlikeKeys(std::vector<EntryNames::Span>& order) const
{
    const std::size_t count = order.size();
    std::vector<char16_t> key;
    std::vector<SortItem> alike;
    std::vector<SortItem> spare;
    for (std::size_t run = 0; run < count;) {
        std::size_t runEnd = run + 1;
        while (runEnd < count && order[runEnd].offset == order[run].offset)
            ++runEnd;
        if (runEnd - run > 1) {
            alike.clear();
            for (std::size_t i = run; i < runEnd; ++i)
                alike.push_back({windowOf(kept_[order[i].length], sharedPrefix_, key), order[i].length});
            sortFrom(alike.begin(), alike.end(), sharedPrefix_, spare);
            for (std::size_t i = run; i < runEnd; ++i)
                order[i].length = alike[i - run].name;
        }
        run = runEnd;
    }
}

// Every key begins with the shared prefix, so the order is decided by what follows it: the
// next eight units (four when some unit does not fit a byte), its window, decides it for
// most names, and only names alike there are compared on the next units.
//
// The windows are sorted as 32-bit keys: in each byte of the windows only the values some
// window holds there count, so each byte is given as many bits as its values need, ranked
// in their order, and the key is the highest 32 bits of the bytes so packed. Names of a
// series need far fewer than 64 bits, so equal keys mostly mean equal windows; names with
// equal keys are sorted by their windows all the same.
EntryNames NtfsNameSorter::takeSorted()
{
    const std::size_t count = kept_.size();
    std::vector<EntryNames::Span> order = byPackedWindows();
    sortByKey(order);
    sortAlikeKeys(order);

    std::vector<std::uint64_t> inodes;
    if (keepInodes_) {
        inodes.reserve(count);
        for (const EntryNames::Span& item : order)
            inodes.push_back(inodes_[item.length]);
        std::vector<std::uint64_t>().swap(inodes_);
    }
    for (EntryNames::Span& item : order)
        item = kept_[item.length];
    std::vector<EntryNames::Span>().swap(kept_);
    std::vector<char16_t>().swap(firstKey_);
    sharedPrefix_ = 0;
    wideUnits_ = false;
    nonAsciiKept_ = false;
    key_.clear();
    staged_ = {};
    return EntryNames(std::exchange(bytes_, std::vector<char>()), std::move(order), std::move(inodes));
}

// Items holding their keys in their offsets, by key: a radix sort, a byte at a time from the
// lowest, skipping the bytes in which all keys agree.
void NtfsNameSorter::sortByKey(std::vector<EntryNames::Span>& items)
{
    const std::size_t count = items.size();
    std::array<std::array<std::uint32_t, 256>, 4> counts{};
    for (const EntryNames::Span& item : items)
        for (std::size_t byte = 0; byte < 4; ++byte)
            ++counts[byte][(item.offset >> (8 * byte)) & 0xFF];
    std::vector<EntryNames::Span> spare;
    for (std::size_t byte = 0; byte < 4; ++byte) {
        std::array<std::uint32_t, 256>& starts = counts[byte];
        if (std::find(starts.begin(), starts.end(), count) != starts.end())
            continue;
        if (spare.empty())
            spare.resize(count);
        std::uint32_t start = 0;
        for (std::uint32_t& slot : starts)
            start += std::exchange(slot, start);
        const unsigned shift = static_cast<unsigned>(8 * byte);
        for (const EntryNames::Span& item : items)
            spare[starts[(item.offset >> shift) & 0xFF]++] = item;
        items.swap(spare);
    }
}

// Names whose keys are the same, by their raw bytes.
void NtfsNameSorter::sortByBytes(Items begin, Items end) const
{
    std::sort(begin, end,
              [this](const SortItem& a, const SortItem& b) { return bytesOf(kept_[a.name]) < bytesOf(kept_[b.name]); });
}

// Items by their windows: a radix sort, a byte at a time from the lowest, skipping the
// bytes in which all windows agree.
void NtfsNameSorter::sortByWindows(Items begin, Items end, std::vector<SortItem>& spare)
{
    const auto count = static_cast<std::size_t>(end - begin);
    if (spare.size() < count)
        spare.resize(count);
    std::array<std::array<std::uint32_t, 256>, 8> counts{};
    for (auto item = begin; item != end; ++item) {
        const std::uint64_t window = item->window;
        for (std::size_t byte = 0; byte < 8; ++byte)
            ++counts[byte][(window >> (8 * byte)) & 0xFF];
    }
    SortItem* source = &*begin;
    SortItem* target = spare.data();
    for (std::size_t byte = 0; byte < 8; ++byte) {
        std::array<std::uint32_t, 256>& starts = counts[byte];
        if (std::find(starts.begin(), starts.end(), count) != starts.end())
            continue;
        std::uint32_t start = 0;
        for (std::uint32_t& slot : starts)
            start += std::exchange(slot, start);
        const unsigned shift = static_cast<unsigned>(8 * byte);
        for (std::size_t i = 0; i < count; ++i)
            target[starts[(source[i].window >> shift) & 0xFF]++] = source[i];
        std::swap(source, target);
    }
    if (source != &*begin)
        std::copy(source, source + count, begin);
}

// Items whose windows hold their keys' units from `from` on: by their windows (a radix sort,
// a byte at a time from the lowest, skipping the bytes in which all windows agree, for any
// but a few), then each run of equal windows by the units after them, or by the raw bytes
// once the keys have ended there.
void NtfsNameSorter::sortFrom(Items begin, Items end, std::size_t from, std::vector<SortItem>& spare) const
{
    if (end - begin < RadixSortFrom)
        std::sort(begin, end, [](const SortItem& a, const SortItem& b) { return a.window < b.window; });
    else
        sortByWindows(begin, end, spare);
    const std::size_t windowUnits = wideUnits_ ? 4 : 8;
    const std::uint64_t lastUnit = wideUnits_ ? 0xFFFF : 0xFF;
    std::vector<char16_t> key;
    for (auto run = begin; run != end;) {
        const std::uint64_t window = run->window;
        const auto runEnd = std::find_if(run + 1, end,
                                         [window](const SortItem& item) { return item.window != window; });
        if (runEnd - run > 1) {
            // A key that ends within the window pads its last unit with zero: alike keys
            // that have both ended are the same key.
            if ((window & lastUnit) == 0)
                sortByBytes(run, runEnd);
            else {
                for (auto item = run; item != runEnd; ++item)
                    item->window = windowOf(kept_[item->name], from + windowUnits, key);
                sortFrom(run, runEnd, from + windowUnits, spare);
            }
        }
        run = runEnd;
    }
}

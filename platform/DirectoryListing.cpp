#include "platform/DirectoryListing.h"

#include "platform/Folder.h"
#include "platform/FolderReading.h"
#include "platform/Utf8Text.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

namespace {

enum class ReadResult { Entries, End, Failed };

// Keeps the name when it matches. A name of ASCII bytes (most names) is matched and kept
// straight from its bytes, without its key.
void keepIfMatching(const ExtensionPattern& pattern, NtfsNameSorter& found, QByteArrayView name, std::uint64_t inode)
{
    if (isAsciiBytes(name)) {
        if (const std::optional<bool> matches = pattern.matchesAsciiName(name)) {
            if (*matches)
                found.keepAscii(name, inode);
            return;
        }
    }
    if (pattern.matchesUpcased(found.stage(name)))
        found.keepStaged(inode);
}

constexpr int NotAscii = 2;

char upcasedAscii(char byte)
{
    return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - ('a' - 'A')) : byte;
}

constexpr std::uint64_t EveryByte(std::uint8_t value)
{
    return 0x0101010101010101ULL * value;
}

// Two names whose bytes are alike up to the shorter one's end once upcased.
int asciiTieOrder(QByteArrayView a, QByteArrayView b)
{
    // Whatever follows the shorter name's end adds units to the longer one's key.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int byBytes = a.compare(b);
    return (byBytes > 0) - (byBytes < 0);
}

// The order of eight bytes of each name once upcased (zero when alike), or NotAscii when
// one of them is beyond ASCII.
int asciiWordOrder(std::uint64_t x, std::uint64_t y)
{
    if (((x | y) & EveryByte(0x80)) != 0)
        return NotAscii;
    if (x == y)
        return 0;
    const std::uint64_t upperX = asciiUpcasedWord(x);
    const std::uint64_t upperY = asciiUpcasedWord(y);
    if (upperX == upperY)
        return 0;
    const int shift = std::countr_zero(upperX ^ upperY) & ~7;
    return ((upperX >> shift) & 0xFF) < ((upperY >> shift) & 0xFF) ? -1 : 1;
}

// The same for one byte of each.
int asciiByteOrder(char x, char y)
{
    if (static_cast<unsigned char>(x) >= 0x80 || static_cast<unsigned char>(y) >= 0x80)
        return NotAscii;
    if (x == y)
        return 0;
    const char upperX = upcasedAscii(x);
    const char upperY = upcasedAscii(y);
    if (upperX == upperY)
        return 0;
    return upperX < upperY ? -1 : 1;
}

// asciiNtfsOrder below, eight bytes at a time where the shorter name has at least eight, the
// last eight overlapping those before them, which are alike once upcased.
int asciiNtfsOrderByWords(QByteArrayView a, QByteArrayView b, qsizetype shorter)
{
    for (qsizetype i = 0;; i += 8) {
        const qsizetype at = std::min(i, shorter - 8);
        const int order = asciiWordOrder(eightBytesAt(a.data() + at), eightBytesAt(b.data() + at));
        if (order != 0)
            return order;
        if (at + 8 == shorter)
            return asciiTieOrder(a, b);
    }
}

// The NTFS order of two names (negative, zero or positive) told from their bytes while
// those are ASCII, whose upcased units are the bytes themselves; NotAscii when a byte
// beyond ASCII comes before the order is known, as its unit depends on the characters it
// begins.
int asciiNtfsOrder(QByteArrayView a, QByteArrayView b)
{
    const qsizetype shorter = std::min(a.size(), b.size());
    if constexpr (std::endian::native == std::endian::little) {
        if (shorter >= 8)
            return asciiNtfsOrderByWords(a, b, shorter);
    }
    for (qsizetype i = 0; i < shorter; ++i) {
        const int order = asciiByteOrder(a[i], b[i]);
        if (order != 0)
            return order;
    }
    return asciiTieOrder(a, b);
}

// How many leading bytes two names share once upcased, as long as they are ASCII.
std::size_t sharedUpcasedAscii(QByteArrayView a, QByteArrayView b)
{
    const qsizetype shorter = std::min(a.size(), b.size());
    qsizetype same = 0;
    while (same < shorter && static_cast<unsigned char>(a[same]) < 0x80
           && upcasedAscii(a[same]) == upcasedAscii(b[same]))
        ++same;
    return static_cast<std::size_t>(same);
}

// Reads up to `limit` entries (every entry counts, matching or not), keeping the matching
// ones; without a limit, the whole folder.
ReadResult readMatching(FolderReading& reading, const ExtensionPattern& pattern, NtfsNameSorter& found,
                        std::size_t limit = SIZE_MAX)
{
    QByteArrayView name;
    std::uint64_t fileNumber = 0;
    for (std::size_t read = 0; read < limit; ++read) {
        if (!reading.next(name, fileNumber))
            return reading.failed() ? ReadResult::Failed : ReadResult::End;
        keepIfMatching(pattern, found, name, fileNumber);
    }
    return ReadResult::Entries;
}

// The names laid out in their order, so that handing them out reads memory straight on
// rather than at the places they were read into.
EntryNames inOrderInMemory(const EntryNames& names)
{
    std::vector<char> bytes;
    bytes.reserve(names.byteCount() + names.size());
    std::vector<EntryNames::Span> order;
    order.reserve(names.size());
    std::vector<std::uint64_t> inodes;
    const bool withInodes = names.hasInodes() && !names.empty();
    if (withInodes)
        inodes.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const QByteArrayView name = names[i];
        order.push_back({static_cast<std::uint32_t>(bytes.size()), static_cast<std::uint32_t>(name.size())});
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back('\0');
        if (withInodes)
            inodes.push_back(names.inode(i));
    }
    return EntryNames(std::move(bytes), std::move(order), std::move(inodes));
}

} // namespace

EntryNames listMatchingEntries(const Folder& folder, const QString& extension, std::size_t expectedCount,
                               bool withInodes)
{
    return listMatchingEntries(folder, extension, expectedCount, withInodes, [] {});
}

EntryNames listMatchingEntries(const Folder& folder, const QString& extension, std::size_t expectedCount,
                               bool withInodes, const std::function<void()>& onceRead)
{
    const ExtensionPattern pattern(extension);
    NtfsNameSorter found;
    if (withInodes)
        found.keepInodes();
    found.reserve(expectedCount);
    FolderReading reading(folder);
    if (readMatching(reading, pattern, found) == ReadResult::Failed)
        return {};
    onceRead();
    return found.takeSorted();
}

EntryNames listMatchingEntries(const QString& folder, const QString& extension)
{
    const Folder open = Folder::open(folder);
    if (!open.isOpen())
        return {};
    return listMatchingEntries(open, extension);
}

MatchingEntryListing::MatchingEntryListing(const Folder& folder, const QString& extension, bool withInodes)
    : reading_(std::make_unique<FolderReading>(folder)), pattern_(extension)
{
    if (withInodes)
        sorter_.keepInodes();
    failed_ = !reading_->isOpen();
    if (failed_)
        reading_.reset();
}

MatchingEntryListing::~MatchingEntryListing() = default;

std::size_t MatchingEntryListing::namesRead() const
{
    std::size_t names = 0;
    for (const EntryNames& run : runs_)
        names += run.size();
    return names;
}

bool MatchingEntryListing::readRun()
{
    if (!reading_)
        return false;
    const ReadResult result = readMatching(*reading_, pattern_, sorter_, EntriesPerRun);
    if (result == ReadResult::Failed) {
        // As for a folder read at once: one that cannot be read to its end lists nothing.
        failed_ = true;
        reading_.reset();
        sorter_.takeSorted();
        runs_.clear();
        return false;
    }
    if (sorter_.size() > 0)
        runs_.push_back(inOrderInMemory(sorter_.takeSorted()));
    if (result == ReadResult::End) {
        reading_.reset();
        return false;
    }
    return true;
}

bool MatchingEntryListing::readToEnd()
{
    if (merging_)
        return handedOutLast_ || (!tree_.empty() && !exhausted(tree_[0]));
    while (readRun()) {}
    return !runs_.empty();
}

const std::vector<char16_t>& MatchingEntryListing::keyOf(std::uint32_t run)
{
    Cursor& cursor = cursors_[run];
    if (!cursor.keyBuilt) {
        cursor.key.clear();
        appendNtfsKey(runs_[run][cursor.index], cursor.key);
        cursor.keyBuilt = true;
    }
    return cursor.key;
}

// The run's name at its cursor as the merge compares it first: the eight bytes after the
// prefix every name shares, upcased and read as a big-endian number, so that one comparison
// of numbers orders most names. A name shorter than that is padded with zeros (names hold
// no NUL), as a name comes before the longer names it begins; one holding a byte beyond
// ASCII there, or before, has no window. A run that is done has the greatest.
void MatchingEntryListing::setWindow(std::uint32_t run)
{
    Cursor& cursor = cursors_[run];
    cursor.keyBuilt = false;
    if (exhausted(run)) {
        cursor.window = std::numeric_limits<std::uint64_t>::max();
        cursor.hasWindow = true;
        return;
    }
    const QByteArrayView name = runs_[run][cursor.index];
    const std::size_t length = static_cast<std::size_t>(name.size());
    const std::size_t end = std::min(length, sharedPrefix_ + 8);
    std::uint64_t seen = 0;
    std::size_t at = 0;
    for (; at + 8 <= end; at += 8)
        seen |= eightBytesAt(name.data() + at);
    if (at < end) {
        std::uint64_t rest = 0;
        std::memcpy(&rest, name.data() + at, end - at);
        seen |= rest;
    }
    std::uint64_t window = 0;
    if (sharedPrefix_ < end)
        std::memcpy(&window, name.data() + sharedPrefix_, end - sharedPrefix_);
    cursor.hasWindow = (seen & EveryByte(0x80)) == 0;
    // Memory order is the order of significance once the bytes are read big-endian.
    window = asciiUpcasedWord(window);
    if constexpr (std::endian::native == std::endian::little)
        window = __builtin_bswap64(window);
    cursor.window = window;
}

// Same order as NtfsNameSorter: upcased units, a name before the longer names it begins,
// then raw bytes; the windows tell most names apart, the names themselves the rest. A run that is done comes after
// every other; two names alike in every byte (a folder changed while it was read) go by their runs.
bool MatchingEntryListing::runLess(std::uint32_t a, std::uint32_t b)
{
    const Cursor& x = cursors_[a];
    const Cursor& y = cursors_[b];
    if (x.hasWindow && y.hasWindow && x.window != y.window) [[likely]]
        return x.window < y.window;
    return namesLess(a, b);
}

bool MatchingEntryListing::namesLess(std::uint32_t a, std::uint32_t b)
{
    const Cursor& x = cursors_[a];
    const Cursor& y = cursors_[b];
    if (exhausted(a) || exhausted(b))
        return !exhausted(a) || (exhausted(b) && a < b);
    const QByteArrayView first = runs_[a][x.index];
    const QByteArrayView second = runs_[b][y.index];
    int order = asciiNtfsOrder(first, second);
    if (order == NotAscii) {
        const std::vector<char16_t>& firstKey = keyOf(a);
        const std::vector<char16_t>& secondKey = keyOf(b);
        order = std::u16string_view(firstKey.data(), firstKey.size())
                    .compare(std::u16string_view(secondKey.data(), secondKey.size()));
        if (order == 0)
            order = first.compare(second);
    }
    return order < 0 || (order == 0 && a < b);
}

// The winner of the matches below `node`, leaving each match's loser at its node.
std::uint32_t MatchingEntryListing::playOff(std::size_t node)
{
    const std::size_t runs = runs_.size();
    if (node >= runs)
        return static_cast<std::uint32_t>(node - runs);
    const std::uint32_t left = playOff(2 * node);
    const std::uint32_t right = playOff(2 * node + 1);
    const bool leftWins = !runLess(right, left);
    tree_[node] = leftWins ? right : left;
    return leftWins ? left : right;
}

// Each run is in order, so every name lies between its run's first and last and shares
// what all the runs' first and last names share.
void MatchingEntryListing::startMerge()
{
    merging_ = true;
    reading_.reset();
    if (runs_.empty())
        return;
    const QByteArrayView anyName = runs_.front()[0];
    sharedPrefix_ = static_cast<std::size_t>(anyName.size());
    for (const EntryNames& run : runs_) {
        sharedPrefix_ = std::min(sharedPrefix_, sharedUpcasedAscii(anyName, run[0]));
        sharedPrefix_ = std::min(sharedPrefix_, sharedUpcasedAscii(anyName, run[run.size() - 1]));
    }
    cursors_.resize(runs_.size());
    for (std::uint32_t run = 0; run < runs_.size(); ++run)
        setWindow(run);
    tree_.assign(runs_.size(), 0);
    tree_[0] = playOff(1);
}

// Moves the run whose name was handed out past it, then plays its next name up the tree:
// one match a level, against the loser kept there.
void MatchingEntryListing::advanceWinner()
{
    std::uint32_t winner = tree_[0];
    Cursor& cursor = cursors_[winner];
    ++cursor.index;
    if (exhausted(winner) && !keepNames_) {
        runs_[winner] = EntryNames(); // a finished run lets go of its names
        cursor.index = 0;
        std::vector<char16_t>().swap(cursor.key);
    }
    setWindow(winner);
    for (std::size_t node = (winner + runs_.size()) / 2; node > 0; node /= 2) {
        const std::uint32_t loser = tree_[node];
        const bool loserWins = runLess(loser, winner);
        tree_[node] = loserWins ? winner : loser;
        winner = loserWins ? loser : winner;
    }
    tree_[0] = winner;
}

bool MatchingEntryListing::next(QByteArrayView& name)
{
    if (!merging_)
        startMerge();
    else if (handedOutLast_)
        advanceWinner(); // now that the caller is done with the name handed out last time
    handedOutLast_ = !tree_.empty() && !exhausted(tree_[0]);
    if (!handedOutLast_)
        return false;
    const std::uint32_t winner = tree_[0];
    name = runs_[winner][cursors_[winner].index];
    return true;
}

std::uint32_t MatchingEntryListing::lastPlace() const
{
    const std::uint32_t winner = tree_[0];
    return EntryNames::place(winner, static_cast<std::uint32_t>(cursors_[winner].index));
}

bool patternMatchesName(const ExtensionPattern& pattern, QByteArrayView name, std::vector<char16_t>& key)
{
    if (isAsciiBytes(name))
        if (const std::optional<bool> matches = pattern.matchesAsciiName(name))
            return *matches;
    key.clear();
    appendNtfsKey(name, key);
    return pattern.matchesUpcased(QStringView(key.data(), static_cast<qsizetype>(key.size())));
}

QByteArray fileSystemName(const QString& name)
{
    return losslessBytes(name);
}

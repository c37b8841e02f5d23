/*
 * Does a numbered rename with little more than direct system calls, as a plain measure to compare
 * against. createEntries fills a folder, listMatching reads and orders the names with a given
 * extension, and renameAll numbers them in that order through the same directory descriptor,
 * timing its slowest call. Ordering and matching both rest on upperKey, so they ignore case in the
 * same way. Creating or reading entries by path throws on failure, whereas listMatching returns an
 * empty list and renameAll leaves a failed rename out of its count.
 */
#include "bench/BareBaseline.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <numeric>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace bare {
namespace {

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// One code point from UTF-8, advancing `at`; malformed input yields U+FFFD for one byte.
char32_t decodeOne(const std::string& text, size_t& at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    // Bytes 0x80 to 0xC1 cannot begin a sequence and get length 0. The size test comes before the
    // loop, so a sequence cut off at the end of the text is refused without reading past it.
    const int length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (length == 0 || at + static_cast<size_t>(length) > text.size()) {
        ++at;
        return U'\uFFFD';
    }
    // The mask keeps the lead's payload bits. For C3 A9 the length is 2 and the mask 0x1F, leaving
    // 3; the next byte adds 0x29, and (3 << 6) | 0x29 is U+00E9.
    char32_t point = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(at + static_cast<size_t>(i));
        if ((next & 0xC0) != 0x80) {
            ++at;
            return U'\uFFFD';
        }
        point = (point << 6) | (next & 0x3F);
    }
    // Two-byte forms need no test here, since a lead of 0xC2 or more already gives at least 0x80.
    // A refused sequence advances by one byte only, so the bytes after its lead are tried again on
    // their own.
    const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
    if (overlong || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        ++at;
        return U'\uFFFD';
    }
    at += static_cast<size_t>(length);
    return point;
}

// Upper-casing by the C library's Unicode tables, whatever the process's own locale.
wint_t upper(wint_t point)
{
    // Created on the first call and kept for the life of the process. Should the system lack this
    // locale, the fallback follows the process's own one.
    static const locale_t unicode = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    return unicode ? ::towupper_l(point, unicode) : std::towupper(point);
}

// Gives the UTF-16 key that names are matched and sorted by. Malformed bytes become U+FFFD, so
// different names can share a key; it serves for comparing, not for getting a name back.
std::u16string upperKey(const std::string& name)
{
    std::u16string key;
    key.reserve(name.size());
    for (size_t at = 0; at < name.size();) {
        const unsigned char byte = static_cast<unsigned char>(name[at]);
        if (byte < 0x80) {
            key.push_back(static_cast<char16_t>(byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte));
            ++at;
            continue;
        }
        const char32_t point = decodeOne(name, at);
        if (point < 0x10000) {
            key.push_back(static_cast<char16_t>(upper(static_cast<wint_t>(point))));
        } else {
            // Points above U+FFFF are split into a surrogate pair without being upper-cased.
            // U+1F600 has offset 0xF600, which gives D83D and DE00.
            const char32_t offset = point - 0x10000;
            key.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
            key.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
        }
    }
    return key;
}

} // namespace

void createEntries(const std::string& folder, int count, const std::string& stem, const std::string& ext)
{
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        fail("open " + folder);
    std::vector<int> numbers(static_cast<size_t>(count));
    std::iota(numbers.begin(), numbers.end(), 1);
    // The seed depends only on the count, so repeated runs with the same library create the
    // entries in the same shuffled order, and the folder is not filled in numeric order.
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(20240601u + static_cast<unsigned>(count)));
    for (const int number : numbers) {
        const std::string name = stem + std::to_string(number) + "." + ext;
        // O_EXCL makes a name that already exists an error, so leftovers in the folder stop the
        // setup instead of being mixed in.
        const int fd = ::openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            ::close(directory);
            fail("create " + name);
        }
        ::close(fd);
    }
    ::close(directory);
}

std::vector<std::string> listMatching(int directoryFd, const std::string& ext)
{
    struct Entry {
        std::u16string key;
        std::string name;
    };
    const std::u16string suffix = upperKey("." + ext);
    std::vector<Entry> entries;

    // closedir also closes the descriptor the stream was made from, so a duplicate is used and the
    // caller's stays open. The duplicate shares its read position with the original, hence the
    // rewind before reading; without it a second listing could start at the end.
    const int fd = ::dup(directoryFd);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        // The caller cannot tell this from a folder without matches.
        return {};
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        std::string bytes(name);
        std::u16string key = upperKey(bytes);
        // The size test keeps the subtraction from wrapping around for names shorter than the
        // suffix. As both sides are upper-cased, "A.TXT" matches the extension "txt".
        if (key.size() >= suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0)
            entries.push_back({std::move(key), std::move(bytes)});
    }
    ::closedir(dir);

    // Names that differ only in case have equal keys, and their order among themselves is
    // unspecified.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (Entry& entry : entries)
        names.push_back(std::move(entry.name));
    return names;
}

// Computes, without touching a folder, the order such names sort into. It is textual, not numeric:
// for numbers 1, 2 and 10 the result is 1, 10, 2, because '.' sorts before '0' and '1' before '2'.
std::vector<std::string> sortedNames(int count, const std::string& stem, const std::string& ext)
{
    std::vector<std::pair<std::u16string, std::string>> entries;
    entries.reserve(static_cast<size_t>(count));
    for (int number = 1; number <= count; ++number) {
        std::string name = stem + std::to_string(number) + "." + ext;
        std::u16string key = upperKey(name);
        entries.emplace_back(std::move(key), std::move(name));
    }
    std::sort(entries.begin(), entries.end());
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (auto& entry : entries)
        names.push_back(std::move(entry.second));
    return names;
}

// Pads to at least three digits: 7 gives 007, 42 gives 042, and 1000 stays as it is.
std::string formatNumber(int n)
{
    const std::string digits = std::to_string(n);
    return n < 10 ? "00" + digits : n < 100 ? "0" + digits : digits;
}

int renameAll(int directoryFd, const std::vector<std::string>& names, const std::string& common,
              const std::string& separator, const std::string& ext, double* longestMs)
{
    int renamed = 0;
    std::chrono::steady_clock::duration longest{};
    for (size_t i = 0; i < names.size(); ++i) {
        // The number comes from the position in the list, so a skipped or failed entry leaves its
        // number unused and the later ones do not move up.
        const std::string target = common + separator + formatNumber(static_cast<int>(i + 1)) + "." + ext;
        if (names[i] == target)
            continue;
        const auto start = std::chrono::steady_clock::now();
        // With RENAME_NOREPLACE the kernel refuses a target that exists, so nothing is
        // overwritten; the loop goes on to the next name.
        const bool ok = ::renameat2(directoryFd, names[i].c_str(), directoryFd, target.c_str(), RENAME_NOREPLACE) == 0;
        // Failed calls are timed too. If no call was made, the longest time stays zero.
        longest = std::max(longest, std::chrono::steady_clock::now() - start);
        if (ok)
            ++renamed;
    }
    if (longestMs)
        *longestMs = std::chrono::duration<double, std::milli>(longest).count();
    return renamed;
}

std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        fail("opendir " + folder);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

void removeFlatFolder(const std::string& folder)
{
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        return;
    // The names are collected in full before the first removal, so the folder is not changed while
    // it is being read. Without AT_REMOVEDIR a subdirectory is not removed, and the final rmdir
    // then leaves the folder in place.
    for (const std::string& name : entriesOf(folder))
        ::unlinkat(directory, name.c_str(), 0);
    ::close(directory);
    ::rmdir(folder.c_str());
}

} // namespace bare

/*
 * Makes folders of empty files, lists and renames them by direct system calls, and separately
 * works out the order their names should come in. floorList filters a directory and hands the
 * names to NtfsNameSorter; floorRename then numbers such a list by position, so the order it is
 * given decides the new names. sortedNames and sortedByNtfsKey reach an order without that sorter,
 * through keys built by upperKey and decodeOne, so the two can be compared. Creating files and
 * reading names with entriesOf throw on failure, while floorList returns an empty list when it
 * cannot open the directory.
 */
#include "bench/BareBaseline.h"

#include "platform/NtfsNameSorter.h"
#include "platform/NtfsNames.h"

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
#include <strings.h>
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
    const int length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    // Length 0 stands for a stray continuation byte (0x80 to 0xBF) or for 0xC0 and 0xC1, which
    // could only begin overlong forms. The size test comes before any further byte is read, so a
    // sequence cut short by the end of the text is not followed past it.
    if (length == 0 || at + static_cast<size_t>(length) > text.size()) {
        ++at;
        return U'\uFFFD';
    }
    // The mask keeps the lead byte's payload bits, and each later byte adds six. For C3 A9 the
    // length is 2 and the mask 0x1F, so 3 << 6 | 0x29 gives U+00E9.
    char32_t point = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(at + static_cast<size_t>(i));
        if ((next & 0xC0) != 0x80) {
            ++at;
            return U'\uFFFD';
        }
        point = (point << 6) | (next & 0x3F);
    }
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
    static const locale_t unicode = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    return unicode ? ::towupper_l(point, unicode) : std::towupper(point);
}

// Points above U+FFFF keep their case and become a surrogate pair: U+1F600 leaves the offset
// 0xF600, which gives D83D DE00.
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
    // The seed depends only on the count, so repeated runs with the same count create the files in
    // the same order.
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(20240601u + static_cast<unsigned>(count)));
    for (const int number : numbers) {
        const std::string name = stem + std::to_string(number).append(".").append(ext);
        // O_EXCL turns a name that already exists into an error instead of reusing the file. Files
        // made before a failure stay in the folder.
        const int fd = ::openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            ::close(directory);
            fail("create " + name);
        }
        ::close(fd);
    }
    ::close(directory);
}

void createNamed(const std::string& folder, const std::vector<std::string>& names)
{
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        fail("open " + folder);
    for (const std::string& name : names) {
        const int fd = ::openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            ::close(directory);
            fail("create " + name);
        }
        ::close(fd);
    }
    ::close(directory);
}

std::vector<std::string> decoyNames(int count, const std::string& stem)
{
    std::vector<std::string> names;
    // Rounds up, so 10 entries get (10 + 3) / 4 = 3 decoys: 1.png, 2.jpeg and 3.png after the
    // stem.
    for (int number = 1; number <= (count + 3) / 4; ++number)
        names.push_back(stem + std::to_string(number) + (number % 2 ? ".png" : ".jpeg"));
    return names;
}

EntryNames floorList(int directoryFd, const std::string& ext)
{
    const std::string suffix = "." + ext;
    NtfsNameSorter sorter;
    // closedir also closes the descriptor beneath it, so the listing works on a duplicate and the
    // caller's stays open. Both share one read position, hence the rewinddir: without it a second
    // listing would start where the first one ended.
    const int fd = ::dup(directoryFd);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return {};
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        const size_t length = std::strlen(name);
        // The length is tested first because a name shorter than the suffix would put the compared
        // pointer before its start.
        if (length < suffix.size() || ::strcasecmp(name + length - suffix.size(), suffix.c_str()) != 0)
            continue;
        const QByteArrayView bytes(name, static_cast<qsizetype>(length));
        if (isAsciiBytes(bytes)) {
            sorter.keepAscii(bytes);
        } else {
            sorter.stage(bytes);
            sorter.keepStaged();
        }
    }
    ::closedir(dir);
    return sorter.takeSorted();
}

int floorRename(int directoryFd, const EntryNames& names, const std::string& common, const std::string& separator,
                const std::string& ext, double* longestMs)
{
    int renamed = 0;
    std::chrono::steady_clock::duration longest{};
    const std::string prefix = common + separator;
    // The prefix is written once and the rest anew for each name. Prefix, number, dot, extension
    // and closing null must fit in these 4096 bytes.
    char target[4096];
    std::memcpy(target, prefix.data(), prefix.size());
    for (size_t i = 0; i < names.size(); ++i) {
        char digits[16];
        size_t length = 0;
        // Digits are produced last first, with zeros up to three places, then copied backwards: 7
        // is stored as 7, 0, 0 and comes out as 007, while 1234 keeps its four digits.
        for (size_t n = i + 1; n > 0 || length < 3; n /= 10)
            digits[length++] = static_cast<char>('0' + n % 10);
        char* at = target + prefix.size();
        while (length > 0)
            *at++ = digits[--length];
        *at++ = '.';
        std::memcpy(at, ext.c_str(), ext.size() + 1);
        const QByteArrayView name = names[i];
        // A name already in place is skipped and not counted: RENAME_NOREPLACE would refuse it,
        // since its target exists.
        if (name == QByteArrayView(target))
            continue;
        const auto start = std::chrono::steady_clock::now();
        const bool ok = ::renameat2(directoryFd, name.data(), directoryFd, target, RENAME_NOREPLACE) == 0;
        longest = std::max(longest, std::chrono::steady_clock::now() - start);
        if (ok)
            ++renamed;
    }
    if (longestMs)
        *longestMs = std::chrono::duration<double, std::milli>(longest).count();
    return renamed;
}

std::vector<std::string> sortedByNtfsKey(std::vector<std::string> names)
{
    std::vector<std::pair<std::u16string, std::string>> entries;
    entries.reserve(names.size());
    for (std::string& name : names) {
        // The key has to be built before the name is moved into the pair. Upper-casing matters to
        // the order: "ab" sorts before "a_", because B (0x42) is below the underscore (0x5F) and b
        // (0x62) is above it.
        std::u16string key = upperKey(name);
        entries.emplace_back(std::move(key), std::move(name));
    }
    // Names with equal keys fall back to their bytes, so "A.jpg" comes before "a.jpg" whatever the
    // input order.
    std::sort(entries.begin(), entries.end());
    names.clear();
    for (auto& entry : entries)
        names.push_back(std::move(entry.second));
    return names;
}

std::vector<std::string> sortedNames(int count, const std::string& stem, const std::string& ext)
{
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(count));
    // Numeric order is not the result: 1.jpg, 10.jpg, 2.jpg is, because the dot (0x2E) sorts below
    // the digit 0 (0x30).
    for (int number = 1; number <= count; ++number)
        names.push_back(stem + std::to_string(number).append(".").append(ext));
    return sortedByNtfsKey(std::move(names));
}

std::string formatNumber(int n)
{
    const std::string digits = std::to_string(n);
    return n < 10 ? "00" + digits : n < 100 ? "0" + digits : digits;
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
    // entriesOf collects the names before the first unlink, so the directory does not change while
    // it is read. Results are not checked: a subfolder is not unlinked without AT_REMOVEDIR, and
    // rmdir then leaves the folder standing.
    for (const std::string& name : entriesOf(folder))
        ::unlinkat(directory, name.c_str(), 0);
    ::close(directory);
    ::rmdir(folder.c_str());
}

} // namespace bare

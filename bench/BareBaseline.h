#pragma once

// The floor the program is measured against: plain C-like code and system calls, with the
// program's own order of names (its sorter), so that a ratio over it is the cost of
// everything the program does beyond reading, ordering and renaming. And the benchmark's
// own independent account of that order, which every run checks the program against.

#include "platform/EntryNames.h"

#include <string>
#include <vector>

namespace bare {

// Creates `count` empty files named "<stem><k>.<ext>" for k = 1..count, in a shuffled order
// so that neither creation order nor numeric order is the listing order.
void createEntries(const std::string& folder, int count, const std::string& stem, const std::string& ext);

// Creates an empty file of each name; throws when one cannot be made.
void createNamed(const std::string& folder, const std::vector<std::string>& names);

// Names of other extensions (one of them close to the listed one), one for every four
// entries, so that every listing has something to leave out.
std::vector<std::string> decoyNames(int count, const std::string& stem);

// The floor's listing: readdir, names ending in "." + ext (ASCII, without regard to case),
// ordered by the program's sorter.
EntryNames floorList(int directoryFd, const std::string& ext);

// The floor's rename: names[i] to common + separator + number(i + 1) + "." + ext with
// renameat2(RENAME_NOREPLACE), the names taken as listed; returns how many succeeded.
// The longest single renameat2 goes into `longestMs` when given.
int floorRename(int directoryFd, const EntryNames& names, const std::string& common, const std::string& separator,
                const std::string& ext, double* longestMs = nullptr);

// The names createEntries makes, in NTFS order as the benchmark works it out by itself
// (names compared as upper-cased UTF-16 by the C library's tables, invalid bytes as U+FFFD).
std::vector<std::string> sortedNames(int count, const std::string& stem, const std::string& ext);
// Any names in that order.
std::vector<std::string> sortedByNtfsKey(std::vector<std::string> names);

// The program's three-digit numbering.
std::string formatNumber(int n);

// The names in the folder (not "." or ".."), unordered.
std::vector<std::string> entriesOf(const std::string& folder);

// Removes the folder and everything directly in it.
void removeFlatFolder(const std::string& folder);

} // namespace bare

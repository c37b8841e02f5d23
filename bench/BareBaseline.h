#pragma once

// The bare loop the program is measured against: plain C++ and system calls, no Qt.

#include <string>
#include <vector>

namespace bare {

// Creates `count` empty files named "<stem><k>.<ext>" for k = 1..count, in a shuffled order
// so that neither creation order nor numeric order is the listing order.
void createEntries(const std::string& folder, int count, const std::string& stem, const std::string& ext);

// The entries of the folder whose names end in "." + ext without regard to case, in NTFS
// order (names compared as upper-cased UTF-16, invalid bytes taken as U+FFFD).
std::vector<std::string> listMatching(int directoryFd, const std::string& ext);

// The names createEntries makes, in the order listMatching gives them.
std::vector<std::string> sortedNames(int count, const std::string& stem, const std::string& ext);

// Renames names[i] to common + separator + number(i + 1) + "." + ext with
// renameat2(RENAME_NOREPLACE); returns how many succeeded.
int renameAll(int directoryFd, const std::vector<std::string>& names, const std::string& common,
              const std::string& separator, const std::string& ext);

// The program's three-digit numbering.
std::string formatNumber(int n);

// The names in the folder (not "." or ".."), unordered.
std::vector<std::string> entriesOf(const std::string& folder);

// Removes the folder and everything directly in it.
void removeFlatFolder(const std::string& folder);

} // namespace bare

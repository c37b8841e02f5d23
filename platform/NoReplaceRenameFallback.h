#pragma once

// The ways to rename without replacing where the file system refuses RENAME_NOREPLACE.
// Internal to the rename service; its tests call them directly.

#include "EntryIdentity.h"

#include <QByteArray>
#include <sys/stat.h>

// The mode of the placeholder a file is renamed onto: the sticky bit alone, no permission
// for anyone. On a regular file the bit means nothing to Linux and no tool sets it, and a
// file nobody may read or write is no file anyone keeps: together they mark the
// placeholder as this program's own. Given at creation, so it is there from the first
// moment the placeholder exists (where the file system keeps modes at all).
inline constexpr mode_t PlaceholderMode = S_ISVTX;

// The entry `name` names inside the directory, a symbolic link itself, never its target.
bool statEntry(int directoryFd, const QByteArray& name, struct stat& info);

// A name of one entry inside a directory: not empty, no '/' or NUL, not "." or "..".
bool isPlainEntryName(const QByteArray& name);

// Picks the safest way for the entry: a folder is renamed plainly once its new name is seen
// free (a folder can only ever replace an empty folder), anything else by a hard link, or
// onto a placeholder where the file system refuses hard links.
bool renameNoReplaceFallback(int directoryFd, const QByteArray& from, const QByteArray& to);

// linkat(from, to) then unlinkat(from).
bool renameByHardLink(int directoryFd, const QByteArray& from, const QByteArray& to);

// Claims `to` with an empty placeholder file, then renames over it; a folder is renamed as
// the fallback renames folders.
bool renameOntoPlaceholder(int directoryFd, const QByteArray& from, const QByteArray& to);

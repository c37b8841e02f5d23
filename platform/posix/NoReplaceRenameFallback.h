#pragma once

// The ways to rename without replacing where the file system refuses RENAME_NOREPLACE, and
// the careful removal of a name they and the recovery share. Internal to the rename
// service; its tests call them directly.

#include "platform/RenameJournal.h"
#include "platform/StepNames.h"

#include <QByteArray>
#include <optional>
#include <sys/stat.h>

// The mode of the placeholder a file is renamed onto: the sticky bit alone, no permission
// for anyone, so that nobody opens it meanwhile. What makes it known as the program's own
// is the journal's record, never this mode.
inline constexpr mode_t PlaceholderMode = S_ISVTX;

// A name of one entry inside a directory: not empty, no '/' or NUL, not "." or "..".
bool isPlainEntryName(const QByteArray& name);

// A private name for the folder, to move a name aside before removing it: a hidden name
// with 128 random bits that nothing else makes.
QByteArray privateAsideName();

// Is `name` in the folder, and does it show this entry?
bool namesEntry(int directoryFd, const QByteArray& name, const EntryProof& entry);
// Does nothing answer to `name` (ENOENT)? An error of another kind is not an answer.
bool isFreeName(int directoryFd, const QByteArray& name);

// The careful removals of StepNames.h, on a descriptor of the folder.
Removal removeNameOf(int directoryFd, const QByteArray& name, const EntryProof& entry, const QByteArray& aside);
// Removes the private name `aside` if it names `entry`, checking the outcome by looking.
bool removeAsideName(int directoryFd, const QByteArray& aside, const EntryProof& entry);
// Gives the entry under the private name `aside` the name `name` again, never replacing
// anything, and frees `aside`.
bool putBackAsideName(int directoryFd, const QByteArray& aside, const QByteArray& name, const EntryProof& entry);

// Picks the safest way for the entry: a folder is renamed plainly once its new name is seen
// free (a folder can only ever replace an empty folder), anything else by a hard link, or
// onto a placeholder where the file system refuses hard links. Each two-step way records
// its step in `journal` (when given and recording) before the first call.
bool renameNoReplaceFallback(int directoryFd, const QByteArray& from, const QByteArray& to,
                             RenameJournal* journal = nullptr);

// linkat(from, to), then the removal of `from` (only while it still names the same file).
bool renameByHardLink(int directoryFd, const QByteArray& from, const QByteArray& to, RenameJournal* journal = nullptr);

// Claims `to` with an empty placeholder file, then renames over it; a folder is renamed as
// the fallback renames folders.
bool renameOntoPlaceholder(int directoryFd, const QByteArray& from, const QByteArray& to,
                           RenameJournal* journal = nullptr);

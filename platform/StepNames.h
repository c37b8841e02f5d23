#pragma once

#include "platform/Folder.h"
#include "platform/RenameJournal.h"

#include <QByteArray>

// What finishing an interrupted step may do with the names it left, on each system. On Linux
// these are the two-step fallback's own careful removals (posix/NoReplaceRenameFallback.h).
// On Windows no rename takes two steps: no step that leaves a name aside or a placeholder is
// ever recorded there, and only isFreeName() is asked.

// Does nothing answer to `name`? An error of another kind is not an answer.
bool isFreeName(const Folder& folder, const QByteArray& name);

// Removes `name` only if it names `entry` at the moment of removal: the name is first moved
// to the free private name `aside` (one atomic rename, so an entry saved over `name`
// meanwhile is what moves, and is then put back), and removed there. An outcome the file
// system reports badly (EIO, or ENOENT after a retransmitted request) is checked again by
// looking at the names, never assumed.
enum class Removal {
    Removed,      // `name` no longer names the entry, and `aside` is free
    NotThatEntry, // `name` showed another entry; it still does
    Failed        // the entry may still have `name` or `aside`: the step stays open
};
Removal removeNameOf(const Folder& folder, const QByteArray& name, const EntryProof& entry, const QByteArray& aside);
// Removes the private name `aside` if it names `entry`, checking the outcome by looking.
bool removeAsideName(const Folder& folder, const QByteArray& aside, const EntryProof& entry);
// Gives the entry under the private name `aside` the name `name` again, never replacing
// anything, and frees `aside`.
bool putBackAsideName(const Folder& folder, const QByteArray& aside, const QByteArray& name, const EntryProof& entry);

#pragma once

#include "platform/Folder.h"

#include <QByteArray>
#include <QtGlobal>
#include <optional>

// Which entry a name stands for: its device and inode (on Windows the volume's serial number
// and the file index), and its birth time where the file system keeps one (zero where not).
// Survives a rename, so a later look at a name can tell the same entry from one that took its
// place; the birth time tells apart a new entry that was given the inode number of a deleted
// one, which file systems do readily. Where there is no birth time, `fingerprint` does that
// instead (never the link count, which a backup's hard links change): the inode's generation
// where the file system offers it, otherwise the size and the change and modification times
// as they were when the identity was taken (so it is taken right after the program's own
// rename). Zero for a folder and wherever the birth time is known.
struct EntryIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 bornSeconds = 0;
    quint32 bornNanoseconds = 0;
    quint64 fingerprint = 0;
    friend bool operator==(const EntryIdentity&, const EntryIdentity&) = default;
};

// The entry `name` names inside `folder`, the name itself when it is a symbolic link.
std::optional<EntryIdentity> entryIdentity(const Folder& folder, const QByteArray& name);
// The open folder itself.
std::optional<EntryIdentity> directoryIdentity(const Folder& folder);
// Whether the file system of the open folder keeps birth times.
bool keepsBirthTimes(const Folder& folder);

// Whether the file numbers a read of this folder gives (FolderReading) are its entries' inodes,
// on the folder's device (ext2/3/4, XFS, tmpfs). Elsewhere (layered and network file systems,
// FAT, FUSE, every Windows folder) only a look at the entry itself tells.
bool directoryReadGivesEntryInodes(const Folder& folder);

// A moment between two births: every entry that exists when it is taken was born before it,
// and every entry made afterwards is born at it or later, by the birth times file systems
// keep. An entry with the right inode number and a birth before the cutoff is the entry that
// had that number when the cutoff was taken, not a new one given the number of a deleted one.
struct CreationCutoff {
    qint64 seconds = 0;
    quint32 nanoseconds = 0;
};
// The present, as a cutoff is built from it: every entry that exists now was born before the
// cutoff that is finished from it.
struct CreationCutoffStart {
    qint64 seconds = 0;
    qint64 nanoseconds = 0;
};
CreationCutoffStart startCreationCutoff();
// Finishes the cutoff, waiting until the file systems' clock has moved past `start` (at most a
// tick of it, a few milliseconds after `start`, so work done in between shortens the wait).
CreationCutoff takeCreationCutoff(const CreationCutoffStart& start);
// Takes the cutoff on the present.
CreationCutoff takeCreationCutoff();
// Born before the cutoff, or of unknown birth (where the file system keeps none).
bool createdBeforeOrUnknown(const EntryIdentity& entry, const CreationCutoff& cutoff);
// The clock has not gone back behind the cutoff since it was taken.
bool clockPastCutoff(const CreationCutoff& cutoff);

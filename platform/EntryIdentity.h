#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>
#include <sys/stat.h>

// Which entry a name stands for: its device and inode, and its birth time where the file
// system keeps one (zero where not). Survives a rename, so a later look at a name can tell
// the same entry from one that took its place; the birth time tells apart a new entry that
// was given the inode number of a deleted one, which file systems do readily.
struct EntryIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 bornSeconds = 0;
    quint32 bornNanoseconds = 0;
    friend bool operator==(const EntryIdentity&, const EntryIdentity&) = default;
};

// Are the two the same entry (same device and inode)?
inline bool sameInode(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The entry `name` names inside `directoryFd`, the name itself when it is a symbolic link.
std::optional<EntryIdentity> entryIdentity(int directoryFd, const QByteArray& name);
// The open directory itself.
std::optional<EntryIdentity> directoryIdentity(int directoryFd);

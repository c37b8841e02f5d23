#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>

// Which entry a name stands for: its device and inode. Survives a rename, so a later look
// at a name can tell the same entry from one that took its place.
struct EntryIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const EntryIdentity&, const EntryIdentity&) = default;
};

// The entry `name` names inside `directoryFd`, the name itself when it is a symbolic link.
std::optional<EntryIdentity> entryIdentity(int directoryFd, const QByteArray& name);
// The open directory itself.
std::optional<EntryIdentity> directoryIdentity(int directoryFd);

#pragma once

#include "FileDescriptor.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>

// The store file on disk: reading it with limits, replacing it atomically, and the advisory
// lock that keeps two instances from interleaving their loads and saves.
namespace RegFile {

// An exclusive lock on a file next to the store ("<store>.lock"). The lock cannot live on
// the store itself, because every save replaces the store's inode. Waiters are served in
// turn: a holder that comes straight back waits behind the one already waiting.
class StoreLock {
public:
    // Empty when the lock file cannot be created or another process holds the lock for
    // longer than `patience`.
    static std::optional<StoreLock> acquire(const QByteArray& storeFile, std::chrono::milliseconds patience);

private:
    explicit StoreLock(FileDescriptor fd) : fd_(std::move(fd)) {}
    FileDescriptor fd_; // closing it releases the lock
};

// The file a store path stands for, as the other functions here take it: a symbolic link is
// followed, even when its target does not exist yet.
QByteArray storeFileBehind(const QString& path);

struct StoreFile {
    enum Status { Read, Missing, Unreadable } status;
    QByteArray bytes;
};

// Only a regular file of at most MaxFileSize bytes is read; anything else is Unreadable.
StoreFile readStoreFile(const QByteArray& file);

// Writes a temporary file in the store's folder, syncs it, and renames it over the store
// (over a symbolic link's target, so the link stays). False when any step fails; the old
// file is then untouched.
bool replaceStoreFile(const QByteArray& file, const QByteArray& bytes);

// Temporary files left by a save that was killed. Call only while holding the lock.
void removeStaleTemporaries(const QByteArray& file);

} // namespace RegFile

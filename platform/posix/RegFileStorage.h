#pragma once

#include "platform/posix/FileDescriptor.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>

// The store file on disk: reading it with limits, replacing it atomically, and the advisory
// lock that keeps two instances from interleaving their loads and saves.
namespace RegFile {

// Where the lock of the store at `storePath` lives. It cannot live on the store itself,
// because every save replaces the store's inode, and it must not land where the user did not
// ask for files, such as the repository a linked store leads into. So it goes into the
// user's runtime folder ($XDG_RUNTIME_DIR, when that is a folder of this user's that nobody
// else may write), named after the canonical path of the file behind `storePath`: stores
// linked from two config folders to one file share it. Without a runtime folder it lies
// beside `storePath` as "<store>.lock", in the config folder.
QByteArray storeLockPath(const QString& storePath);

// An exclusive lock on the file storeLockPath() names. Waiters are served in turn: a holder
// that comes straight back waits behind the one already waiting.
class StoreLock {
public:
    // Empty when the lock file cannot be created or another process holds the lock for
    // longer than `patience`; `heldByAnother`, where given, tells which.
    static std::optional<StoreLock> acquire(const QString& storePath, std::chrono::milliseconds patience,
                                            bool* heldByAnother = nullptr);

    // The lock file also names the temporary file a save is about to create, from before it
    // exists until it is renamed or removed: a save killed in between leaves its name, and
    // the next save removes that one file and nothing else. Only this program writes there.
    bool recordTemporary(const QByteArray& name); // durable when it returns true
    QByteArray recordedTemporary() const;         // as stored, at most a name's length and one byte
    void clearTemporary();

private:
    explicit StoreLock(FileDescriptor fd) : fd_(std::move(fd)) {}
    FileDescriptor fd_; // closing it releases the lock
};

// The file a store path stands for, as the other functions here take it: a symbolic link is
// followed, even when its target does not exist yet.
QByteArray storeFileBehind(const QString& path);

// An entry at `file` that no save may replace: a device, a FIFO, a folder, a loop of links.
// Nothing is created for such a store, not even its lock. A missing file is no such entry.
bool isNoStoreFile(const QByteArray& file);

// Which file was read, and as it was then: a copy kept of it must be of that very file.
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNanoseconds = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

struct StoreFile {
    enum Status { Read, Missing, Unreadable } status;
    QByteArray bytes;
    FileStamp stamp; // of the file read
};

// Only a regular file of at most MaxFileSize bytes is read; anything else is Unreadable.
StoreFile readStoreFile(const QByteArray& file);

// Writes a temporary file in the store's folder, syncs it, and renames it over the store
// (over a symbolic link's target, so the link stays). False when any step fails; the old
// file is then untouched.
// The temporary file is recorded in `lock` before it is created.
bool replaceStoreFile(const QByteArray& target, const QByteArray& bytes, StoreLock& lock);

// Keeps what a store file that cannot be used holds, before a save replaces it: beside it,
// under the first free name of "<store>.bak", "<store>.bak-2", ... as a second link to the
// very file (its bytes untouched), or where the file system has no links as a copy of
// `bytes`. Only while the file is still the one `stamp` describes. The kept file's path, or
// empty when nothing could be kept (nothing is left behind then).
QByteArray keepCopyOfStore(const QByteArray& file, const QByteArray& bytes, const FileStamp& stamp);

// The temporary file `lock` records, left by a save that was killed: removed when the record
// is well formed and the entry is still a regular file of this user's. The record is cleared.
void removeRecordedTemporary(const QByteArray& target, StoreLock& lock);

} // namespace RegFile

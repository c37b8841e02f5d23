#pragma once

#include "platform/EntryIdentity.h"
#include "platform/Folder.h"
#include "platform/SystemHandle.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

class FolderRunLock;

// The one key a folder's own records are filed under (its journal, an undo's record): the
// same for every path to the folder and after its file system is unmounted and mounted
// again, where the device number changes (every FUSE and NFS mount gets a new one). Made
// of the folder's inode and its file system's identity: the file system's UUID where its
// statfs id is made from it (ext2/3/4, Btrfs), so the key holds at any mount point, else
// the folder's canonical path. 32 hex digits; empty when the folder cannot be looked at.
QByteArray folderJournalKey(const Folder& folder);

// What proves that a name still shows the entry a step was recorded for: its device and
// inode, its kind, and what tells a new entry given a freed inode number from the old one:
// its birth time where the file system keeps one, else its inode generation where the file
// system offers one, else its modification time (which neither a rename nor a link
// changes). Never its link count: a backup's hard links made or dropped outside the folder
// change that while the entry stays the same. The size and owner are kept as they were.
struct EntryProof {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 bornSeconds = 0; // 0 where the file system keeps no birth time
    quint32 bornNanoseconds = 0;
    quint32 mode = 0; // st_mode: the kind and the permission bits
    quint64 links = 0;
    quint64 size = 0;
    quint32 owner = 0;
    quint64 generation = 0; // as inodeGeneration() gives it: 0 where none is known
    qint64 modifiedSeconds = 0;
    quint32 modifiedNanoseconds = 0;

    // The same entry: same device, inode and kind, and the same birth time where both sides
    // know one, else the same generation where both know one, else the same modification
    // time. Links, size and mode may have changed since.
    bool isSameEntryAs(const EntryProof& other) const;
    friend bool operator==(const EntryProof&, const EntryProof&) = default;
};

// A name a step may hold: a bare entry name (no '/', no NUL, not "." or "..") of at most
// 255 bytes.
bool isRecordableName(const QByteArray& name);

// The entry `name` names inside `folder`, a symbolic link itself; nullopt when none
// (or the name is not a plain entry name).
std::optional<EntryProof> entryProofAt(const Folder& folder, const QByteArray& name);

// One step the program takes on the user's folder in more than one system call, recorded
// before its first call so that a run killed midway can be finished by proof, never by a
// guess from what the names look like.
struct JournalStep {
    enum class Kind : quint8 {
        // `from` is linked as `to`, then `from` is moved to the private name `via` and
        // removed there (so that an entry saved over `from` meanwhile is never removed).
        HardLinkMove = 1,
        // `to` is claimed by an empty placeholder file, then `from` is renamed over it; a
        // placeholder left behind is moved to `via` and removed there.
        PlaceholderMove = 2,
        // The entry is moved from `from` to the temporary name `via` and later from there to
        // its final name `to` (a renumber's two phases). Recorded in every method, the
        // native one included. Recovery moves it on to `to`, or back to `from` when `to` is
        // taken, and otherwise leaves it under `via` and says so.
        TemporaryName = 3,
        // The entry is one of a group renamed together (a photo and its companions), from
        // `from` to `to`; every member that is to move is recorded before the first of them
        // does, in every method, the native one included, each with the group's tag in `via`
        // (a name no entry has). Recovery moves the members still under `from` on to `to`
        // once some member of the group has reached its `to`, and leaves a group none of
        // whose members moved as it is.
        GroupMember = 4,
    };

    Kind kind = Kind::HardLinkMove;
    quint64 id = 0;   // given by begin(); read back by unfinished()
    EntryProof entry; // the entry as it was just before the step, under `from`
    QByteArray from;
    QByteArray to;
    QByteArray via;
    // PlaceholderMove: the placeholder once it exists (recorded without waiting for the disk).
    std::optional<EntryProof> placeholder;
};

// The durable record of the steps in flight on one folder: a small file of this program's
// own in ${XDG_STATE_HOME:-~/.local/state}/Corvale/, named after the folder's key
// (folderJournalKey), which a remount leaves as it was, so that a run killed on a USB disk
// or a network mount is finished after the disk is plugged in again. A record is written
// and synced before its step begins and is marked ended after; once no step is open the
// file is cut back to its header. It exists only for a folder where a step took two calls;
// on a file system that honours RENAME_NOREPLACE a rename never opens it, and looking for
// it costs one failed open.
//
// Why a file of ours and not a mark on the entry (an extended attribute): the folders that
// need it (NFS, FUSE mounts such as ntfs-3g, FAT) are exactly the ones that often keep no
// extended attributes, and a mark on a user's file would be one more thing written to it.
//
// The file is read as untrusted: each record is framed with its length and a checksum, a
// torn or corrupted record ends the reading there, a file that is not this user's regular
// file, or whose header names another folder (another inode, or another birth), is ignored,
// and a step is never taken from a record whose names are not plain entry names (no '/',
// no NUL, not "." or "..", at most 255 bytes). Names are kept as their exact bytes. Every
// step is proved against the entries themselves before anything is done (EntryProof); the
// device numbers it recorded are read as the folder's device of now where they were the
// folder's device then, since a remount gives the same file system a new one.
//
// Only the holder of the folder's FolderRunLock may read or write it.
class RenameJournal {
public:
    using StepId = quint64;

    // Records nothing: for callers without a folder lock (tests, tools).
    RenameJournal() = default;
    // The journal of the folder `lock` holds; `folder` is that folder, `folderPath` is
    // kept in the header for whoever reads the file. Nothing is touched until a step begins.
    RenameJournal(const FolderRunLock& lock, const Folder& folder, const QString& folderPath);
    ~RenameJournal();
    RenameJournal(RenameJournal&&) noexcept = default;
    RenameJournal& operator=(RenameJournal&&) noexcept = default;
    RenameJournal(const RenameJournal&) = delete;
    RenameJournal& operator=(const RenameJournal&) = delete;

    bool isRecording() const { return locked_; }

    // Records a step about to begin, durably (written and synced, the file and its folder,
    // before it returns). nullopt when it could not be recorded: the caller decides whether
    // to take the step without a record.
    std::optional<StepId> begin(const JournalStep& step);
    // Records several steps about to begin, made durable together (one sync for all): the
    // ids in order, or none when they could not all be recorded (then none is open).
    std::vector<StepId> beginAll(const std::vector<JournalStep>& steps);
    // Adds what the step made: the placeholder of a PlaceholderMove.
    void notePlaceholder(StepId step, const EntryProof& placeholder);
    // The step is over, done or given up: one of this run's, or one of unfinished().
    void end(StepId step);

    // The steps on this folder that never ended, oldest first, as read from the file (only
    // those whose records parse and whose names are plain).
    std::vector<JournalStep> unfinished() const;
    // Rewrites the file with only the steps that never ended, durably; removes it when none
    // is left. Recovery calls it once it has ended what it finished.
    void compact();

    // Where the journal of the folder with this key lies (empty when there is no place).
    static QByteArray pathFor(const QByteArray& folderKey);
    // Why no step could be recorded, as the system said it (empty while nothing failed).
    const QString& whyNotRecorded() const { return whyNot_; }
    // Another user's record of steps in flight on this folder, which this user cannot read,
    // as a mark of theirs shows it (their account's name, else their user number): while it
    // stands, their entries here are not to be touched.
    static std::optional<QString> anotherUsersStepsIn(const Folder& folder);
    // Where that mark lies for a folder (empty when the folder cannot be looked at).
    static QByteArray inFlightMarkOf(const Folder& folder);
    // A rename that needed two steps was refused because they could not be recorded.
    void noteTwoStepsRefused() { twoStepsRefused_ = true; }
    bool twoStepsRefused() const { return twoStepsRefused_; }

private:
    bool openForWriting();
    bool append(const QByteArray& record, bool sync);

    bool locked_ = false;
    bool sharesTheFile_ = false; // with the run this one is nested in
    QString whyNot_;
    bool twoStepsRefused_ = false;
    EntryIdentity folder_;
    QByteArray folderPath_;
    QByteArray mark_; // see anotherUsersStepsIn()
    QByteArray path_;
    SystemHandle file_;
    qint64 baseSize_ = 0;           // what the file held before this run's steps
    qint64 writtenEnd_ = 0;         // where the file ended after this run's last record
    std::vector<StepId> openSteps_; // this run's steps not yet ended
};

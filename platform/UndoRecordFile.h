#pragma once

#include "platform/EntryIdentity.h"
#include "platform/SystemHandle.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The last rename or renumbering of a folder, kept in the state folder beside the folder's
// rename journal so that it can still be undone after the program has ended: for each
// entry still to undo, its name before and after the run and what it was right after its
// rename. The file is read as untrusted: it must be this user's regular file (no symbolic
// link is followed), checksummed, of this folder, with plain entry names; anything else is
// ignored. Loading it proves nothing about the entries: every entry is looked at again,
// the same way as an undo within the session, before anything is renamed.
struct SavedUndoEntry {
    QByteArray oldName;
    QByteArray newName;
    EntryIdentity identity;
};

struct SavedUndoFolder {
    QByteArray folderPath;
    EntryIdentity folder;
    bool movedTogether = false;
    // Entries known by their inode as the folder's read gave it, born before this moment.
    std::optional<CreationCutoff> cutoff;
};

// The entries in the order they were renamed, kept compactly (a record may hold a great many,
// and an undo cut short keeps what is left of one in memory): the names in one buffer,
// each led by its length, an offset into it a entry, and an identity that is only an inode on
// the one device most of them share kept as that inode (8 bytes where a whole identity takes 40).
class SavedUndo : public SavedUndoFolder {
public:
    // Which file it was read from (see UndoFile).
    quint64 file = 0;

    std::size_t size() const { return nameAt_.size(); }
    QByteArrayView oldName(std::size_t i) const { return nameAt(nameAt_[i]); }
    QByteArrayView newName(std::size_t i) const
    {
        const QByteArrayView old = oldName(i);
        return nameAt(qsizetype(old.data() + old.size() - names_.constData()));
    }
    EntryIdentity identity(std::size_t i) const;
    // Room for `count` entries whose names take about `nameBytes` in all.
    void reserve(std::size_t count, qsizetype nameBytes = 0);
    // Names of 1 to 65,535 bytes.
    void add(QByteArrayView oldName, QByteArrayView newName, const EntryIdentity& identity);
    // Gives back the room reserved beyond what the entries take.
    void squeeze();

private:
    QByteArrayView nameAt(qsizetype at) const;
    void addName(QByteArrayView name);

    // A length below 255 is one byte; a longer one is 255 and two more bytes.
    QByteArray names_;
    std::vector<quint32> nameAt_;
    std::vector<quint64> inodes_;
    // The device of every entry not in wholeIdentities_.
    quint64 device_ = 0;
    bool deviceSet_ = false;
    // The entries whose identity is more than an inode on device_, by position.
    std::vector<std::pair<std::size_t, EntryIdentity>> wholeIdentities_;
};

// Where the record of the folder with this identity lies; empty when there is no state folder.
QByteArray savedUndoPath(const EntryIdentity& folder);

// Tells one written record file from the next (each is a new file put in place by a
// rename): so that a program that holds a record in memory replaces or removes only the
// record it wrote or read, never a newer one another copy of the program has written since.
// 0 for none.
using UndoFile = quint64;
// Replaces whatever record the folder has, or only `onlyOver` (or none at all).
struct UndoFileToReplace {
    bool any = true;
    UndoFile onlyOver = 0;
};

// Written whole to a new file, synced, and put in place of the old one in one rename: the
// new file, or 0 when it could not be written (or another file than the one to replace
// was there).
UndoFile saveUndo(const SavedUndo& undo);
// The same for `count` entries that `entryAt` fills one at a time, in order: a run's many
// entries are written as they come, never all copied at once. `betweenChunks`, where given,
// runs after each quarter of a megabyte written (a record of a million entries is about
// fifty megabytes) and once more after the file is synced, so that the window can answer
// meanwhile.
UndoFile saveUndo(const SavedUndoFolder& folder, std::size_t count,
                  const std::function<void(std::size_t, SavedUndoEntry&)>& entryAt, UndoFileToReplace replacing = {},
                  const std::function<void()>& betweenChunks = {});
// A folder's record, read and checked whole (as an undo would read it) but kept without its
// entries: what offering its undo takes, and the file that was checked, still open. A record
// of a million entries is about 45 MiB in memory; it is read again only when an undo starts.
class CheckedUndo : public SavedUndoFolder {
public:
    // Which file it was read from (see UndoFile).
    quint64 file = 0;
    std::size_t count = 0;

    // The entries, read again from the start of the file that was checked (so that another
    // record put in its place since changes nothing) and checked again: nothing unless its
    // checksum is still the one checked and it still is this folder's record of as many
    // entries (then `note`, when given, says why, naming the file). `betweenChunks`, where
    // given, runs after each quarter megabyte read.
    std::optional<SavedUndo> read(QString* note = nullptr, const std::function<void()>& betweenChunks = {}) const;

private:
    friend std::optional<CheckedUndo> checkUndo(const EntryIdentity& folder, QString* note);
    SystemHandle handle_;
    QByteArray path_;
    QByteArray checksum_;
};
// The folder's record, checked, or nothing: none kept, or one that cannot be trusted (then
// `note`, when given, says why, naming the file).
std::optional<CheckedUndo> checkUndo(const EntryIdentity& folder, QString* note = nullptr);
// The folder has nothing left to undo: its record goes if it is still `file`.
void forgetUndo(const EntryIdentity& folder, UndoFile file);
// Removes what a run killed while it wrote the folder's record left. Only for the holder of
// the folder's run lock: whoever writes a folder's record holds it.
void removeUnfinishedUndoWrite(const EntryIdentity& folder);

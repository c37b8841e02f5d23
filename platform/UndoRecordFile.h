#pragma once

#include "platform/EntryIdentity.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>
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

// The entries in the order they were renamed, their names kept together in one buffer (a
// record may hold a great many).
class QDataStream;

class SavedUndo : public SavedUndoFolder {
public:
    // Which file it was read from (see UndoFile).
    quint64 file = 0;

    std::size_t size() const { return entries_.size(); }
    QByteArrayView oldName(std::size_t i) const
    {
        return QByteArrayView(names_).sliced(entries_[i].oldAt, entries_[i].oldSize);
    }
    QByteArrayView newName(std::size_t i) const
    {
        return QByteArrayView(names_).sliced(entries_[i].oldAt + entries_[i].oldSize, entries_[i].newSize);
    }
    const EntryIdentity& identity(std::size_t i) const { return entries_[i].identity; }
    void reserve(std::size_t count) { entries_.reserve(count); }
    void add(QByteArrayView oldName, QByteArrayView newName, const EntryIdentity& identity);

private:
    friend QString readEntries(QDataStream& in, quint64 count, quint32 version, SavedUndo& undo);
    struct Entry {
        qsizetype oldAt;
        quint16 oldSize;
        quint16 newSize;
        EntryIdentity identity;
    };
    QByteArray names_;
    std::vector<Entry> entries_;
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
// runs after each megabyte written (a record of a million entries is about fifty), so that
// the window can answer meanwhile.
UndoFile saveUndo(const SavedUndoFolder& folder, std::size_t count,
                  const std::function<void(std::size_t, SavedUndoEntry&)>& entryAt, UndoFileToReplace replacing = {},
                  const std::function<void()>& betweenChunks = {});
// The folder's record, or nothing: none kept, or one that cannot be trusted (then `note`,
// when given, says why, naming the file).
std::optional<SavedUndo> loadUndo(const EntryIdentity& folder, QString* note = nullptr);
// The folder has nothing left to undo: its record goes if it is still `file`.
void forgetUndo(const EntryIdentity& folder, UndoFile file);
// Removes what a run killed while it wrote the folder's record left. Only for the holder of
// the folder's run lock: whoever writes a folder's record holds it.
void removeUnfinishedUndoWrite(const EntryIdentity& folder);

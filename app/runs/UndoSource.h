#pragma once

#include "platform/EntryIdentity.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// What an undo puts back: the entries a run renamed, in the order it renamed them, each
// with its name before and after and what it was right after its rename. Either a run's own
// record, or what is left of one (an undo cut short, a record kept across a restart).
class UndoSource {
public:
    virtual ~UndoSource() = default;

    bool isEmpty() const { return size() == 0; }
    virtual qsizetype size() const = 0;
    virtual QByteArrayView oldName(qsizetype index) const = 0;
    virtual QByteArray newName(qsizetype index) const = 0;
    // The same appended to `to`, whose room a writer of many entries keeps from one to the next.
    virtual void appendNewName(qsizetype index, QByteArray& to) const { to.append(newName(index)); }
    virtual EntryIdentity identity(qsizetype index) const = 0;
    // Entries known by the inode the folder's read gave, born before this cutoff; none when
    // each entry was looked at after its rename.
    virtual std::optional<CreationCutoff> cutoff() const = 0;
    // A renumbering: its members took each other's names, so they go back together.
    virtual bool movedTogether() const = 0;
    virtual QString folderPath() const = 0;
    virtual EntryIdentity folder() const = 0;

    // Whether `now`, what the entry's new name names now, is still that entry.
    bool isStill(qsizetype index, const std::optional<EntryIdentity>& now) const
    {
        return isStillTheEntry(identity(index), cutoff(), now);
    }
    // Same device and inode, and the same birth; or, for entries known by their inode as
    // read, a birth before the cutoff (a new entry given the number of a deleted one is
    // born later).
    static bool isStillTheEntry(const EntryIdentity& then, const std::optional<CreationCutoff>& cutoff,
                                const std::optional<EntryIdentity>& now);
};

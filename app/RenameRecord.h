#pragma once

#include "EntryIdentity.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

// What one run renamed, in the order it renamed them: each entry's old and new name (the
// real bytes) and its identity right after the rename, plus the folder they live in. Kept
// in memory for the session so that the run can be undone.
//
// A run may rename a great many entries, so the names share one buffer and each entry
// costs a fixed few words on top of its name bytes.
class RenameRecord {
public:
    RenameRecord() = default;
    RenameRecord(QString folderPath, EntryIdentity folder);

    // Room for this many entries and name bytes, so that adding them never copies the
    // record midway through a run.
    void reserve(qsizetype entries, qsizetype nameBytes);
    void add(const QByteArray& oldName, const QByteArray& newName, EntryIdentity entry);

    bool isEmpty() const { return entries_.empty(); }
    qsizetype size() const { return static_cast<qsizetype>(entries_.size()); }
    QByteArrayView oldName(qsizetype index) const;
    QByteArrayView newName(qsizetype index) const;
    EntryIdentity identity(qsizetype index) const;

    // A renumbering: its members took each other's names, so they go back together, as
    // the renumbering moved them.
    void setMovedTogether() { movedTogether_ = true; }
    bool movedTogether() const { return movedTogether_; }

    const QString& folderPath() const { return folderPath_; }
    EntryIdentity folder() const { return folder_; }

private:
    struct Entry {
        EntryIdentity identity;
        qsizetype oldStart; // in names_; the new name follows the old one directly
        quint32 oldSize;
        quint32 newSize;
    };
    const Entry& at(qsizetype index) const { return entries_[static_cast<size_t>(index)]; }

    QString folderPath_;
    EntryIdentity folder_;
    QByteArray names_;
    std::vector<Entry> entries_;
    bool movedTogether_ = false;
};

#pragma once

#include "app/runs/UndoSource.h"
#include "app/runs/LineSource.h"
#include "platform/EntryIdentity.h"
#include "platform/EntryNames.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// What one run did, kept in memory for the session so that the run can be undone, and so
// that the list can draw the run's log from it instead of keeping the log's text: the names
// the run collected, in order, what their new names were made of, each position's outcome,
// and the identity of every entry it renamed (right after the rename), plus the folder.
//
// A run may rename a great many entries, so the collected names are kept as collected (one
// buffer) and each new name is worked out again from its number when asked for; a position
// costs two bytes, a renamed entry a few words more.
class RenameRecord final : public UndoSource {
public:
    RenameRecord() = default;
    RenameRecord(QString folderPath, EntryIdentity folder, QString commonName);

    // The names the run goes through, in order, before the first position is handled.
    void setNames(EntryNames names);
    // The names came with the inode numbers of their entries, on the folder's device, and
    // every entry that had one of them was born before `cutoff`: a renamed entry is then known
    // by its position alone (addRenamedAsCollected), with no look at it after its rename.
    void knowEntriesAsCollected(CreationCutoff cutoff);
    bool knowsEntriesAsCollected() const { return cutoff_.has_value(); }
    std::size_t nameCount() const { return names_.size(); }
    // The collected name at `position` as a QByteArray that borrows the record (no copy).
    QByteArray borrowedName(std::size_t position) const { return names_.borrowed(position); }

    // The next position was handled: its new name was made with this separator (empty for
    // none) and extension, and the entry was renamed or not. Positions are handled in order.
    void addOutcome(const QString& separator, const QString& extension, bool renamed);
    // The same for a position whose new name has another number than the position's own (a
    // photo's companion shares the photo's number).
    void addOutcome(const QString& separator, const QString& extension, bool renamed, int number);
    // The entry at the position handled last was renamed and is now this entry.
    void addRenamed(EntryIdentity entry);
    // The entry at the position handled last was not given its new name but moved to `name`
    // (a renumbering's member robbed of both its names), and is now this entry: the undo
    // takes it back from there.
    void addRenamedElsewhere(EntryIdentity entry, const QByteArray& name);
    // The entry at the position handled last was renamed, and is the entry collected there.
    void addRenamedAsCollected();
    // As addRenamedElsewhere, for the entry collected there.
    void addRenamedElsewhereAsCollected(const QByteArray& name);

    // The name the entry at `position` was given (or would have been), as the list shows it.
    QString newNameText(std::size_t position) const;
    bool wasRenamed(std::size_t position) const { return outcomes_[position] & Renamed; }

    // The renamed entries, in the order they were renamed.
    qsizetype size() const override;
    QByteArrayView oldName(qsizetype index) const override;
    QByteArray newName(qsizetype index) const override;
    EntryIdentity identity(qsizetype index) const override;
    // For entries known as collected: the run's start, before which they were all born.
    std::optional<CreationCutoff> cutoff() const override { return cutoff_; }

    // A renumbering: its members took each other's names, so they go back together, as
    // the renumbering moved them.
    void setMovedTogether() { movedTogether_ = true; }
    bool movedTogether() const override { return movedTogether_; }

    QString folderPath() const override { return folderPath_; }
    EntryIdentity folder() const override { return folder_; }

private:
    // A position's outcome: bit 0 says renamed, the bits above which of the name forms its
    // new name took (the separator and extension can change during a run, rarely).
    enum : quint16 { Renamed = 1 };
    struct NameForm {
        QString separator;
        QString extension;
    };
    struct RenamedEntry {
        quint32 position;
        quint32 bornNanoseconds;
        quint64 inode;
        qint64 bornSeconds;
    };
    // An entry renamed on another device than the folder's (a layered file system may say so).
    struct OtherDevice {
        quint32 index;
        quint64 device;
    };
    // What tells an entry renamed where there is no birth time from a new one given its number.
    struct Fingerprint {
        quint32 index;
        quint64 fingerprint;
    };
    std::size_t positionOf(qsizetype index) const;

    QString folderPath_;
    EntryIdentity folder_;
    QString commonName_;
    std::vector<NameForm> forms_;
    EntryNames names_;
    std::vector<quint16> outcomes_;
    std::vector<quint32> numbers_;            // by position, once one differs from the position's own
    std::vector<RenamedEntry> renamed_;       // looked at after the rename
    std::vector<quint32> renamedAsCollected_; // positions, for entries known as collected
    std::optional<CreationCutoff> cutoff_;
    std::vector<OtherDevice> otherDevices_;
    std::vector<Fingerprint> fingerprints_;
    struct Elsewhere {
        quint32 index;
        QByteArray name;
    };
    std::vector<Elsewhere> elsewhere_;
    bool movedTogether_ = false;
};

// A rename's log as the list shows it, drawn from the run's record: one line per handled
// position, "old...new - Ok" or " - Skip".
class RenameLogLines final : public LineSource {
public:
    explicit RenameLogLines(std::shared_ptr<const RenameRecord> record) : record_(std::move(record)) {}
    QString line(std::size_t position) const override;

private:
    std::shared_ptr<const RenameRecord> record_;
};

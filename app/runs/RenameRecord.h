#pragma once

#include "app/runs/LineSource.h"
#include "app/runs/RenameRules.h"
#include "app/runs/UndoSource.h"
#include "platform/EntryIdentity.h"
#include "platform/EntryNames.h"
#include "platform/NamesInRuns.h"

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
// buffer, or a listing's runs) and each new name is worked out again from its number when
// asked for; a position costs a bit, a renamed entry known as collected nothing more (where
// it must be looked at after its rename, a few words).
class RenameRecord final : public UndoSource {
public:
    RenameRecord() = default;
    RenameRecord(QString folderPath, EntryIdentity folder, QString commonName);

    // The names the run goes through, in order, before the first position is handled: kept
    // where they are, a listing's in its runs.
    void setNames(NamesInRuns names);
    void setNames(EntryNames names) { setNames(NamesInRuns(std::move(names))); }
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
    bool wasRenamed(std::size_t position) const { return renamedBits_[position / 64] >> (position % 64) & 1; }

    // The renamed entries, in the order they were renamed.
    qsizetype size() const override;
    QByteArrayView oldName(qsizetype index) const override;
    QByteArray newName(qsizetype index) const override;
    void appendNewName(qsizetype index, QByteArray& to) const override;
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
    struct NameForm {
        QString separator;
        QString extension;
        NumberedNames names; // the same names as bytes, made without their text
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
    const NameForm& formOf(std::size_t position) const;
    const QByteArray* elsewhereName(qsizetype index) const;
    int numberOf(std::size_t position) const;

    QString folderPath_;
    EntryIdentity folder_;
    QString commonName_;
    std::vector<NameForm> forms_;
    NamesInRuns names_;
    // Each handled position's outcome: a bit for renamed, and its name form, which changes
    // rarely (the separator and extension can change during a run), kept where it changes.
    std::size_t handled_ = 0;
    std::vector<quint64> renamedBits_;
    struct FormFrom {
        quint32 position;
        quint32 form;
    };
    std::vector<FormFrom> formChanges_;
    std::vector<quint32> numbers_;      // by position, once one differs from the position's own
    std::vector<RenamedEntry> renamed_; // looked at after the rename
    // For entries known as collected, their positions in runs of consecutive ones: a rename
    // that renames every entry keeps one.
    struct PositionRun {
        quint32 first;
        quint32 count;
        quint32 indexBefore; // how many positions the runs before hold
    };
    std::vector<PositionRun> renamedAsCollected_;
    std::size_t renamedAsCollectedCount_ = 0;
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

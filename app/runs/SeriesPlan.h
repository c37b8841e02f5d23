#pragma once

#include "app/runs/RenameRules.h"
#include "platform/FolderNameRules.h"
#include "platform/NtfsNames.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

// The rule the rename applies before it tries: an entry already named exactly as its new
// name (byte for byte) is left alone and skipped.
bool keepsItsName(QByteArrayView oldName, QByteArrayView newName);

// What the rename will do at one position.
struct PlannedStep {
    QString newName;     // as the list shows it
    QByteArray newBytes; // as the file system will hold it
    bool renames = false;
    // Renamed unless the file system refuses it, which only trying tells.
    bool mayFail = false;
};

// How many entries hold each number's name: a byte a number, since almost every count is 0
// or 1 (a plan of a million positions, and a preview makes two), and the rare count past 254
// kept apart.
class HolderCounts {
public:
    explicit HolderCounts(std::size_t size = 0) : low_(size, 0) {}
    std::size_t size() const { return low_.size(); }
    bool any(std::size_t number) const { return low_[number] != 0; }
    void add(std::size_t number);
    // Only where any(number).
    void remove(std::size_t number);

private:
    static constexpr std::uint8_t Saturated = 255;
    std::vector<std::uint8_t> low_;
    std::unordered_map<std::size_t, std::uint32_t> beyond_; // past Saturated
};

// Foresees the one-pass rename: position i (from 0) of the collected names gets the number
// i + 1, skipped or not, and is renamed unless it keeps its name, its new name is too long
// for the file system, or an entry holds that name at that moment: one that was there from
// the start and has not been renamed away earlier in the run (a folder, a file, the entry
// itself under another case where the folder ignores case), or one renamed onto it earlier
// in the run. Names are compared as the folder compares them.
//
// Every new name ends in "." + ext, so the entries the rename collects are all that can hold
// one: hold() each of them (in any order), then call next() for each in the rename's order.
// Memory: a counter per position, whatever the names.
class SeriesPlan {
public:
    // `separator` is the one in use: empty when the switch is off.
    SeriesPlan(const QString& commonName, const QString& separator, const QString& ext, const FolderNameRules& rules,
               std::size_t count);

    // An entry the folder holds when the run starts.
    void hold(QByteArrayView name);
    // The step of the next position; afterwards the folder is as that step leaves it.
    PlannedStep next(QByteArrayView oldName);
    // The same step, leaving the plan as it is.
    PlannedStep peek(QByteArrayView oldName) const;

    std::size_t position() const { return position_; }
    // The next position goes to an entry of another series (another extension of a list):
    // its number is used up here, and no name of this series changes.
    void pass() { ++position_; }

private:
    // The number (1..count) of the new name that `name` is, as the folder compares names;
    // `surely` false where the folder may as well not match the two.
    struct Held {
        std::size_t number = 0;
        bool surely = true;
    };
    std::optional<Held> heldNumber(QByteArrayView name) const;
    bool tooLong(const PlannedStep& step) const;

    QString commonName_;
    QString separator_;
    QString ext_;
    FolderNameRules rules_;
    NumberedNames exact_;
    QString foldedPrefix_;
    QString foldedSuffix_;
    bool prefixPairsSimply_ = true;         // every letter of the common name's cases pairs simply
    HolderCounts holders_;    // by number: the entries under that name now
    HolderCounts mayHolders_; // by number: the entries the folder may take for that name
    std::size_t position_ = 0;
};

// The plan of a series whose mask may be a list ("jpg;jpeg"): one numbering over all the
// entries, each renamed to its number with the member of the list its name ends in. New
// names of two members never coincide, so each member's names are planned apart, every plan
// passing the positions of the others. A single extension is a list of one.
class MaskSeriesPlan {
public:
    MaskSeriesPlan(const QString& commonName, const QString& separator, const QString& ext,
                   const FolderNameRules& rules, std::size_t count);

    void hold(QByteArrayView name);
    PlannedStep next(QByteArrayView oldName);
    PlannedStep peek(QByteArrayView oldName) const;
    // The next position is not renamed after all (its group stays): its number is used up.
    void pass();

private:
    ExtensionMembers members_;
    std::vector<QString> extensions_;
    std::vector<SeriesPlan> plans_;
};

#pragma once

#include "app/runs/RenameRules.h"
#include "app/runs/ListedNames.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// What a preview found, entry by entry, kept as compactly as the folder's own names: the old
// names' bytes end to end (or the listing's own names, shared, when the preview was planned
// from them), and an outcome per entry. An entry's new name is the series name of its
// position, made when it is shown; only a plan that gives another keeps its own.
class PreviewRows {
public:
    enum class Outcome : std::uint8_t { WillRename, WillSkip, MaySkip, InPlace };

    // Entry i's old name is `listed`'s name i, when given.
    PreviewRows(const QString& commonName, const QString& separatorInUse, const QString& ext,
                std::shared_ptr<const ListedNames> listed = nullptr);

    void reserve(std::size_t count);
    void append(QByteArrayView oldName, QByteArrayView newName, Outcome outcome);
    // Once every entry is in: gives back what was reserved beyond them.
    void squeeze();

    std::size_t size() const { return outcomes_.size(); }
    QByteArrayView oldName(std::size_t row) const;
    QByteArray newName(std::size_t row) const;
    Outcome outcome(std::size_t row) const { return outcomes_[row]; }
    // The rows that are not sure to be renamed: how many, and the k-th of them in order.
    std::size_t notRenamedCount() const { return notRenamedCount_; }
    std::size_t notRenamed(std::size_t k) const;

    std::size_t renamedCount() const { return size() - notRenamedCount_; }
    std::size_t skippedCount() const { return notRenamedCount_ - maySkip_ - inPlace_; }
    std::size_t maySkipCount() const { return maySkip_; }
    // A renumbering's entries already under their final names.
    std::size_t inPlaceCount() const { return inPlace_; }

private:
    MaskNumberedNames series_;
    std::shared_ptr<const ListedNames> listed_;
    QByteArray oldNames_;
    std::vector<std::uint64_t> ends_; // where each old name ends in oldNames_
    std::vector<Outcome> outcomes_;
    // The rows not sure to be renamed as runs of consecutive rows, each by its first row and
    // the count of such rows before it: a folder previewed again after its rename skips all.
    struct NotRenamedRun {
        std::uint32_t firstRow = 0;
        std::uint32_t before = 0;
    };
    std::vector<NotRenamedRun> notRenamed_;
    std::size_t notRenamedCount_ = 0;
    std::unordered_map<std::size_t, QByteArray> otherNewNames_;
    std::size_t maySkip_ = 0;
    std::size_t inPlace_ = 0;
};

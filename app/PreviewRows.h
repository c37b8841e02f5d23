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
    // The rows that are not sure to be renamed, in order.
    const std::vector<std::uint32_t>& notRenamed() const { return notRenamed_; }

    std::size_t renamedCount() const { return size() - notRenamed_.size(); }
    std::size_t skippedCount() const { return notRenamed_.size() - maySkip_ - inPlace_; }
    std::size_t maySkipCount() const { return maySkip_; }
    // A renumbering's entries already under their final names.
    std::size_t inPlaceCount() const { return inPlace_; }

private:
    MaskNumberedNames series_;
    std::shared_ptr<const ListedNames> listed_;
    QByteArray oldNames_;
    std::vector<std::uint64_t> ends_; // where each old name ends in oldNames_
    std::vector<Outcome> outcomes_;
    std::vector<std::uint32_t> notRenamed_;
    std::unordered_map<std::size_t, QByteArray> otherNewNames_;
    std::size_t maySkip_ = 0;
    std::size_t inPlace_ = 0;
};

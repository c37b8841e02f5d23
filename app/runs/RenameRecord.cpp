/*
 * Keeps a rename's outcomes compactly, for undoing it and for drawing its log. New names are
 * mostly rebuilt from a number and a form instead of being stored. For each entry addOutcome()
 * comes first, then, if it was renamed, one of the addRenamed calls, which take their position
 * from handled_ - 1. A position counts every handled entry, an index just the renamed ones, and
 * positionOf() leads from index to position. Renamed entries are known by full identities or,
 * after knowEntriesAsCollected(), by runs of positions.
 */
#include "app/runs/RenameRecord.h"

#include "app/runs/RenameRules.h"
#include "platform/DirectoryListing.h"
#include "platform/ShownNames.h"

#include <algorithm>
#include <utility>

RenameRecord::RenameRecord(QString folderPath, EntryIdentity folder, QString commonName)
    : folderPath_(std::move(folderPath)), folder_(folder), commonName_(std::move(commonName))
{
}

void RenameRecord::setNames(NamesInRuns names)
{
    names_ = std::move(names);
    // One bit per name, rounded up to whole words: 65 names need (65 + 63) / 64 = 2.
    renamedBits_.reserve((names_.size() + 63) / 64);
}

void RenameRecord::addOutcome(const QString& separator, const QString& extension, bool renamed)
{
    addOutcome(separator, extension, renamed, static_cast<int>(handled_ + 1));
}

void RenameRecord::addOutcome(const QString& separator, const QString& extension, bool renamed, int number)
{
    const std::size_t position = handled_;
    // Numbers are stored only once one differs from position + 1, and the earlier ones are then
    // filled in. If entries 1, 2, 3 are followed by number 7 at position 3, the list becomes 1, 2,
    // 3, 7.
    if (numbers_.empty() && static_cast<std::size_t>(number) != position + 1) {
        numbers_.reserve(names_.size());
        for (std::size_t p = 0; p < position; ++p)
            numbers_.push_back(static_cast<quint32>(p + 1));
    }
    if (!numbers_.empty())
        numbers_.push_back(static_cast<quint32>(number));
    std::size_t form = forms_.size();
    if (form > 0 && forms_.back().separator == separator && forms_.back().extension == extension)
        form = forms_.size() - 1;
    else {
        // A form seen before is reused, so forms_ holds each separator and extension pair once,
        // however often they alternate.
        const auto known = std::find_if(forms_.begin(), forms_.end(), [&](const NameForm& seen) {
            return seen.separator == separator && seen.extension == extension;
        });
        form = static_cast<std::size_t>(known - forms_.begin());
        if (known == forms_.end())
            forms_.push_back({separator, extension, NumberedNames(commonName_, separator, extension)});
    }
    // One record per stretch of equal forms: A, A, B, A gives changes at positions 0, 2 and 3.
    if (formChanges_.empty() || formChanges_.back().form != form)
        formChanges_.push_back({static_cast<quint32>(handled_), static_cast<quint32>(form)});
    // A new word must exist before the bit is set; position 64 opens the second word and uses its
    // bit 0.
    if (handled_ % 64 == 0)
        renamedBits_.push_back(0);
    if (renamed)
        renamedBits_.back() |= quint64(1) << (handled_ % 64);
    ++handled_;
}

// Switches size(), positionOf() and identity() to the collected runs. Anything addRenamed() stored
// before is dropped, so this belongs ahead of the first renamed entry.
void RenameRecord::knowEntriesAsCollected(CreationCutoff cutoff)
{
    cutoff_ = cutoff;
    renamed_ = {};
}

void RenameRecord::addRenamedAsCollected()
{
    const auto position = static_cast<quint32>(handled_ - 1);
    // Neighbouring positions share a run, which also holds how many renamed entries precede it.
    // Positions 0, 1, 2, 5 give a run of 3 from 0 with none before, and a run of 1 from 5 with 3
    // before.
    if (!renamedAsCollected_.empty() && renamedAsCollected_.back().first + renamedAsCollected_.back().count == position)
        ++renamedAsCollected_.back().count;
    else
        renamedAsCollected_.push_back({position, 1, static_cast<quint32>(renamedAsCollectedCount_)});
    ++renamedAsCollectedCount_;
}

qsizetype RenameRecord::size() const
{
    return static_cast<qsizetype>(cutoff_ ? renamedAsCollectedCount_ : renamed_.size());
}

std::size_t RenameRecord::positionOf(qsizetype index) const
{
    const auto at = static_cast<std::size_t>(index);
    if (!cutoff_)
        return renamed_[at].position;
    // Finds the first run that begins past the index and steps back one. With runs from 0 and 5
    // having 0 and 3 entries before them, index 3 lands in the second: 5 + (3 - 3) = 5. The first
    // run has none before it, so the step back is valid for any index below size().
    const auto run = std::upper_bound(renamedAsCollected_.begin(), renamedAsCollected_.end(), at,
                                      [](std::size_t i, const PositionRun& r) { return i < r.indexBefore; })
                     - 1;
    return run->first + (at - run->indexBefore);
}

int RenameRecord::numberOf(std::size_t position) const
{
    return static_cast<int>(numbers_.empty() ? position + 1 : numbers_[position]);
}

const RenameRecord::NameForm& RenameRecord::formOf(std::size_t position) const
{
    // The first outcome always records a change at position 0, so a handled position has a change
    // at or before it.
    const auto change = std::upper_bound(formChanges_.begin(), formChanges_.end(), position,
                                         [](std::size_t p, const FormFrom& f) { return p < f.position; })
                        - 1;
    return forms_[change->form];
}

void RenameRecord::addRenamed(EntryIdentity entry)
{
    // Devices and fingerprints are kept only where they differ from the folder's device or from
    // zero. The index is the size before the push below, so both lists grow in index order, as the
    // binary searches in identity() need.
    if (entry.device != folder_.device)
        otherDevices_.push_back({static_cast<quint32>(renamed_.size()), entry.device});
    if (entry.fingerprint != 0)
        fingerprints_.push_back({static_cast<quint32>(renamed_.size()), entry.fingerprint});
    renamed_.push_back({static_cast<quint32>(handled_ - 1), entry.bornNanoseconds, entry.inode, entry.bornSeconds});
}

QString RenameRecord::newNameText(std::size_t position) const
{
    const NameForm& form = formOf(position);
    return numberedName(commonName_, form.separator, numberOf(position), form.extension);
}

QByteArrayView RenameRecord::oldName(qsizetype index) const
{
    return names_[positionOf(index)];
}

// The name an entry renamed elsewhere than its series name took; null for the others.
const QByteArray* RenameRecord::elsewhereName(qsizetype index) const
{
    // Entries were appended with growing indices, which keeps the list sorted for this search.
    const auto moved = std::lower_bound(elsewhere_.begin(), elsewhere_.end(), index,
                                        [](const Elsewhere& e, qsizetype i) { return e.index < i; });
    return moved != elsewhere_.end() && moved->index == index ? &moved->name : nullptr;
}

QByteArray RenameRecord::newName(qsizetype index) const
{
    if (const QByteArray* elsewhere = elsewhereName(index))
        return *elsewhere;
    const std::size_t position = positionOf(index);
    return formOf(position).names.nameOf(numberOf(position));
}

// Gives the same bytes as newName(), added to the caller's buffer, so one buffer can serve many
// entries.
void RenameRecord::appendNewName(qsizetype index, QByteArray& to) const
{
    if (const QByteArray* elsewhere = elsewhereName(index)) {
        to.append(elsewhere->constData(), elsewhere->size());
        return;
    }
    const std::size_t position = positionOf(index);
    formOf(position).names.appendNameOf(numberOf(position), to);
}

void RenameRecord::addRenamedElsewhere(EntryIdentity entry, const QByteArray& name)
{
    // The index has to be taken before addRenamed() lengthens renamed_.
    elsewhere_.push_back({static_cast<quint32>(renamed_.size()), name});
    addRenamed(entry);
}

void RenameRecord::addRenamedElsewhereAsCollected(const QByteArray& name)
{
    elsewhere_.push_back({static_cast<quint32>(renamedAsCollectedCount_), name});
    addRenamedAsCollected();
}

EntryIdentity RenameRecord::identity(qsizetype index) const
{
    EntryIdentity identity;
    identity.device = folder_.device;
    // Here just the folder's device and the inode from the collected names are filled in; birth
    // time and fingerprint keep their defaults.
    if (cutoff_) {
        identity.inode = names_.inode(positionOf(index));
        return identity;
    }
    const RenamedEntry& entry = renamed_[static_cast<std::size_t>(index)];
    const auto other = std::lower_bound(otherDevices_.begin(), otherDevices_.end(), index,
                                        [](const OtherDevice& device, qsizetype i) { return device.index < i; });
    if (other != otherDevices_.end() && other->index == index)
        identity.device = other->device;
    identity.inode = entry.inode;
    identity.bornSeconds = entry.bornSeconds;
    identity.bornNanoseconds = entry.bornNanoseconds;
    const auto print = std::lower_bound(fingerprints_.begin(), fingerprints_.end(), index,
                                        [](const Fingerprint& f, qsizetype i) { return f.index < i; });
    if (print != fingerprints_.end() && print->index == index)
        identity.fingerprint = print->fingerprint;
    return identity;
}

// Works by position, not index, so skipped entries have lines too. The new name goes through
// fileSystemName() first, so both names reach shownName() in the file system's form.
QString RenameLogLines::line(std::size_t position) const
{
    return renameLogLine(shownName(record_->borrowedName(position)),
                         shownName(fileSystemName(record_->newNameText(position))), record_->wasRenamed(position));
}

/*
 * Records a run as it goes, at a small fixed cost per entry. setNames takes the old names, then
 * addOutcome is called for each entry in order, followed by addRenamed if it was renamed. New
 * names are not stored: they are made again from the position and the separator and extension in
 * force at the time. Undo's accessors count renamed entries, while the log's lines count all
 * positions.
 */
#include "RenameRecord.h"

#include "DirectoryListing.h"
#include "RenameRules.h"

#include <algorithm>
#include <utility>

RenameRecord::RenameRecord(QString folderPath, EntryIdentity folder, QString commonName)
    : folderPath_(std::move(folderPath)), folder_(folder), commonName_(std::move(commonName))
{
}

void RenameRecord::setNames(EntryNames names)
{
    // Room for one outcome and one renamed entry per name, so that adding them does not reallocate
    // midway through the run.
    names_ = std::move(names);
    outcomes_.reserve(names_.size());
    renamed_.reserve(names_.size());
}

void RenameRecord::addOutcome(const QString& separator, const QString& extension, bool renamed)
{
    std::size_t form = forms_.size();
    if (form > 0 && forms_.back().separator == separator && forms_.back().extension == extension)
        form = forms_.size() - 1;
    else {
        const auto known = std::find_if(forms_.begin(), forms_.end(), [&](const NameForm& seen) {
            return seen.separator == separator && seen.extension == extension;
        });
        // When nothing matched this equals forms_.size(), the very index the new form gets below.
        form = static_cast<std::size_t>(known - forms_.begin());
        if (known == forms_.end())
            forms_.push_back({separator, extension});
    }
    // More forms than the bits hold would take a run that is renamed in from itself tens of
    // thousands of times; its later lines show the last form that fits.
    form = std::min<std::size_t>(form, 0x7FFF);
    // Form 1 is stored as 2 with the flag added, and newNameText shifts it back. The largest form,
    // 0x7FFF, becomes 0xFFFE and still fits 16 bits.
    outcomes_.push_back(static_cast<quint16>(form << 1 | (renamed ? Renamed : 0)));
}

void RenameRecord::addRenamed(EntryIdentity entry)
{
    // Only entries on another device than the folder's cost extra. The index is taken before the
    // push below, so the list stays sorted, as identity's binary search needs.
    if (entry.device != folder_.device)
        otherDevices_.push_back({static_cast<quint32>(renamed_.size()), entry.device});
    // The entry's position is that of the last outcome, so addOutcome must come first.
    renamed_.push_back(
        {static_cast<quint32>(outcomes_.size() - 1), entry.bornNanoseconds, entry.inode, entry.bornSeconds});
}

QString RenameRecord::newNameText(std::size_t position) const
{
    // Positions count from 0 and numbers from 1: position 0 gives 001.
    const NameForm& form = forms_[outcomes_[position] >> 1];
    return numberedName(commonName_, form.separator, static_cast<int>(position + 1), form.extension);
}

QByteArrayView RenameRecord::oldName(qsizetype index) const
{
    return names_[at(index).position];
}

QByteArray RenameRecord::newName(qsizetype index) const
{
    return fileSystemName(newNameText(at(index).position));
}

EntryIdentity RenameRecord::identity(qsizetype index) const
{
    const RenamedEntry& entry = at(index);
    EntryIdentity identity;
    identity.device = folder_.device;
    const auto other = std::lower_bound(otherDevices_.begin(), otherDevices_.end(), index,
                                        [](const OtherDevice& device, qsizetype i) { return device.index < i; });
    if (other != otherDevices_.end() && other->index == index)
        identity.device = other->device;
    identity.inode = entry.inode;
    identity.bornSeconds = entry.bornSeconds;
    identity.bornNanoseconds = entry.bornNanoseconds;
    return identity;
}

QString RenameLogLines::line(std::size_t position) const
{
    return renameLogLine(displayName(record_->borrowedName(position)), record_->newNameText(position),
                         record_->wasRenamed(position));
}

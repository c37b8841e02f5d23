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

void RenameRecord::setNames(EntryNames names)
{
    names_ = std::move(names);
    outcomes_.reserve(names_.size());
    renamed_.reserve(names_.size());
}

void RenameRecord::addOutcome(const QString& separator, const QString& extension, bool renamed)
{
    addOutcome(separator, extension, renamed, static_cast<int>(outcomes_.size() + 1));
}

void RenameRecord::addOutcome(const QString& separator, const QString& extension, bool renamed, int number)
{
    const std::size_t position = outcomes_.size();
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
        const auto known = std::find_if(forms_.begin(), forms_.end(), [&](const NameForm& seen) {
            return seen.separator == separator && seen.extension == extension;
        });
        form = static_cast<std::size_t>(known - forms_.begin());
        if (known == forms_.end())
            forms_.push_back({separator, extension});
    }
    // More forms than the bits hold would take a run that is renamed in from itself tens of
    // thousands of times; its later lines show the last form that fits.
    form = std::min<std::size_t>(form, 0x7FFF);
    outcomes_.push_back(static_cast<quint16>(form << 1 | (renamed ? Renamed : 0)));
}

void RenameRecord::knowEntriesAsCollected(CreationCutoff cutoff)
{
    cutoff_ = cutoff;
    renamed_ = {};
    renamedAsCollected_.reserve(names_.size());
}

void RenameRecord::addRenamedAsCollected()
{
    renamedAsCollected_.push_back(static_cast<quint32>(outcomes_.size() - 1));
}

qsizetype RenameRecord::size() const
{
    return static_cast<qsizetype>(cutoff_ ? renamedAsCollected_.size() : renamed_.size());
}

std::size_t RenameRecord::positionOf(qsizetype index) const
{
    const auto at = static_cast<std::size_t>(index);
    return cutoff_ ? renamedAsCollected_[at] : renamed_[at].position;
}

void RenameRecord::addRenamed(EntryIdentity entry)
{
    if (entry.device != folder_.device)
        otherDevices_.push_back({static_cast<quint32>(renamed_.size()), entry.device});
    if (entry.fingerprint != 0)
        fingerprints_.push_back({static_cast<quint32>(renamed_.size()), entry.fingerprint});
    renamed_.push_back(
        {static_cast<quint32>(outcomes_.size() - 1), entry.bornNanoseconds, entry.inode, entry.bornSeconds});
}

QString RenameRecord::newNameText(std::size_t position) const
{
    const NameForm& form = forms_[outcomes_[position] >> 1];
    const auto number = static_cast<int>(numbers_.empty() ? position + 1 : numbers_[position]);
    return numberedName(commonName_, form.separator, number, form.extension);
}

QByteArrayView RenameRecord::oldName(qsizetype index) const
{
    return names_[positionOf(index)];
}

QByteArray RenameRecord::newName(qsizetype index) const
{
    const auto moved = std::lower_bound(elsewhere_.begin(), elsewhere_.end(), index,
                                        [](const Elsewhere& e, qsizetype i) { return e.index < i; });
    if (moved != elsewhere_.end() && moved->index == index)
        return moved->name;
    return fileSystemName(newNameText(positionOf(index)));
}

void RenameRecord::addRenamedElsewhere(EntryIdentity entry, const QByteArray& name)
{
    elsewhere_.push_back({static_cast<quint32>(renamed_.size()), name});
    addRenamed(entry);
}

void RenameRecord::addRenamedElsewhereAsCollected(const QByteArray& name)
{
    elsewhere_.push_back({static_cast<quint32>(renamedAsCollected_.size()), name});
    addRenamedAsCollected();
}

EntryIdentity RenameRecord::identity(qsizetype index) const
{
    EntryIdentity identity;
    identity.device = folder_.device;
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

QString RenameLogLines::line(std::size_t position) const
{
    return renameLogLine(shownName(record_->borrowedName(position)),
                         shownName(fileSystemName(record_->newNameText(position))), record_->wasRenamed(position));
}

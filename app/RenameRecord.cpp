#include "RenameRecord.h"

#include "DirectoryListing.h"
#include "RenameRules.h"

#include <algorithm>
#include <utility>

RenameRecord::RenameRecord(QString folderPath, EntryIdentity folder, QString commonName, QString separator, QString ext)
    : folderPath_(std::move(folderPath)),
      folder_(folder),
      commonName_(std::move(commonName)),
      separator_(std::move(separator)),
      ext_(std::move(ext))
{
}

void RenameRecord::setNames(EntryNames names)
{
    names_ = std::move(names);
    outcomes_.reserve(names_.size());
    renamed_.reserve(names_.size());
}

void RenameRecord::addOutcome(bool withSeparator, bool renamed)
{
    outcomes_.push_back(static_cast<unsigned char>((renamed ? Renamed : 0) | (withSeparator ? WithSeparator : 0)));
}

void RenameRecord::addRenamed(EntryIdentity entry)
{
    if (entry.device != folder_.device)
        otherDevices_.push_back({static_cast<quint32>(renamed_.size()), entry.device});
    renamed_.push_back(
        {static_cast<quint32>(outcomes_.size() - 1), entry.bornNanoseconds, entry.inode, entry.bornSeconds});
}

QString RenameRecord::newNameText(std::size_t position) const
{
    const QString& separator = outcomes_[position] & WithSeparator ? separator_ : QString();
    return numberedName(commonName_, separator, static_cast<int>(position + 1), ext_);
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

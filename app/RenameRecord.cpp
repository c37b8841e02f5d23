#include "RenameRecord.h"

#include <utility>

RenameRecord::RenameRecord(QString folderPath, EntryIdentity folder)
    : folderPath_(std::move(folderPath)), folder_(folder)
{
}

void RenameRecord::reserve(qsizetype entries, qsizetype nameBytes)
{
    entries_.reserve(static_cast<size_t>(entries));
    names_.reserve(nameBytes);
}

void RenameRecord::add(const QByteArray& oldName, const QByteArray& newName, EntryIdentity entry)
{
    entries_.push_back(
        {entry, names_.size(), static_cast<quint32>(oldName.size()), static_cast<quint32>(newName.size())});
    names_.append(oldName);
    names_.append(newName);
}

QByteArrayView RenameRecord::oldName(qsizetype index) const
{
    const Entry& entry = at(index);
    return QByteArrayView(names_).sliced(entry.oldStart, entry.oldSize);
}

QByteArrayView RenameRecord::newName(qsizetype index) const
{
    const Entry& entry = at(index);
    return QByteArrayView(names_).sliced(entry.oldStart + entry.oldSize, entry.newSize);
}

EntryIdentity RenameRecord::identity(qsizetype index) const
{
    return at(index).identity;
}

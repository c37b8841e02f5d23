#include "platform/UndoRecordFile.h"

void SavedUndo::add(QByteArrayView oldName, QByteArrayView newName, const EntryIdentity& identity)
{
    entries_.push_back({names_.size(), quint16(oldName.size()), quint16(newName.size()), identity});
    names_.append(oldName.data(), oldName.size());
    names_.append(newName.data(), newName.size());
}

/*
 * Packs the entries of an undo record into shared arrays and reads them back by position. For each
 * entry add() notes where its old name begins in the one name buffer, then appends both names, so
 * that newName() finds the second right behind the first. An identity that is more than an inode
 * on the shared device also goes whole into a side list, which identity() searches first.
 */
#include "platform/UndoRecordFile.h"

#include <algorithm>

namespace {

constexpr char LongLength = char(0xff);

bool isInodeOnDevice(const EntryIdentity& identity, quint64 device)
{
    EntryIdentity inodeOnly;
    inodeOnly.device = device;
    inodeOnly.inode = identity.inode;
    return identity == inodeOnly;
}

} // namespace

EntryIdentity SavedUndo::identity(std::size_t i) const
{
    if (!wholeIdentities_.empty()) {
        // add() appends positions in rising order, so the list is already sorted for a binary
        // search.
        const auto found = std::lower_bound(wholeIdentities_.begin(), wholeIdentities_.end(), i,
                                            [](const auto& whole, std::size_t at) { return whole.first < at; });
        if (found != wholeIdentities_.end() && found->first == i)
            return found->second;
    }
    EntryIdentity identity;
    identity.device = device_;
    identity.inode = inodes_[i];
    return identity;
}

void SavedUndo::reserve(std::size_t count, qsizetype nameBytes)
{
    nameAt_.reserve(count);
    inodes_.reserve(count);
    names_.reserve(std::max(nameBytes, names_.size()));
}

void SavedUndo::add(QByteArrayView oldName, QByteArrayView newName, const EntryIdentity& identity)
{
    // Set once, by the first identity that is only a device and an inode; entries added before it
    // are whole in the side list, so this cannot change them.
    if (!deviceSet_ && isInodeOnDevice(identity, identity.device)) {
        device_ = identity.device;
        deviceSet_ = true;
    }
    if (!isInodeOnDevice(identity, device_))
        wholeIdentities_.emplace_back(nameAt_.size(), identity);
    nameAt_.push_back(quint32(names_.size()));
    inodes_.push_back(identity.inode);
    addName(oldName);
    addName(newName);
}

void SavedUndo::squeeze()
{
    names_.squeeze();
    nameAt_.shrink_to_fit();
    inodes_.shrink_to_fit();
    wholeIdentities_.shrink_to_fit();
}

void SavedUndo::addName(QByteArrayView name)
{
    const auto size = quint16(name.size());
    if (size < 0xff) {
        names_.append(char(size));
    } else {
        // A 300-byte name is led by 0xFF 0x01 0x2C.
        const char length[] = {LongLength, char(size >> 8), char(size & 0xff)};
        names_.append(length, 3);
    }
    names_.append(name.data(), size);
}

QByteArrayView SavedUndo::nameAt(qsizetype at) const
{
    const auto* bytes = reinterpret_cast<const uchar*>(names_.constData()) + at;
    if (bytes[0] != 0xff)
        return {reinterpret_cast<const char*>(bytes + 1), qsizetype(bytes[0])};
    return {reinterpret_cast<const char*>(bytes + 3), qsizetype((bytes[1] << 8) | bytes[2])};
}

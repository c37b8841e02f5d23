#pragma once

#include "platform/Folder.h"
#include "platform/RenameJournal.h"
#include "platform/SystemHandle.h"

#include <QtGlobal>
#include <sys/stat.h>

// The Linux side of the services works on descriptors: an open folder's, and others'.
inline int fdOf(const Folder& folder)
{
    return static_cast<int>(folder.native());
}
inline int fdOf(const SystemHandle& handle)
{
    return static_cast<int>(handle.native());
}
// A folder opened here (O_PATH | O_DIRECTORY, or any descriptor of one), taken over.
inline Folder adoptFolder(int fd)
{
    return Folder::adopt(SystemHandle(fd));
}

// Are the two the same entry (same device and inode)?
inline bool sameInode(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The generation the file system gave the inode `name` names inside `directoryFd` when it
// was made (FS_IOC_GETVERSION), where it offers one that tells a new inode from an old one
// with the same number (ext2/3/4), and the entry is a regular file or a folder that can be
// opened for reading; 0 otherwise. `inode` is the number the caller saw, checked again.
quint64 inodeGeneration(int directoryFd, const char* name, quint64 inode);

// entryProofAt() on a descriptor of the folder.
std::optional<EntryProof> entryProofAt(int directoryFd, const QByteArray& name);

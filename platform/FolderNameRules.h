#pragma once

#include <QByteArrayView>
#include <QtGlobal>
#include <vector>

// How a folder tells names apart, as far as a rename into it depends on it.
enum class NameComparison {
    Exact,       // byte for byte (ext4, tmpfs, btrfs, XFS, ...)
    IgnoringCase // one entry answers to every case form of its name (FAT, a case-folded ext4 folder, ...)
};

struct FolderNameRules {
    NameComparison comparison = NameComparison::Exact;
    qsizetype longestNameBytes = 255; // what the file system takes, in bytes, and never above NAME_MAX
    qsizetype longestNameUnits = 0;   // in UTF-16 code units, where the file system counts so (FAT); 0: no such limit
};

// The folder's rules. Case is looked for three ways: the folder's case-folding flag (ext4,
// F2FS), a FAT or exFAT file system, and, for any other (FUSE mounts such as ntfs-3g with
// ignore_case), by behaviour: an entry of `existingNames` looked up under another case form
// of its name answers as that very entry, which has no other name. Nothing is written.
FolderNameRules folderNameRules(int directoryFd, const std::vector<QByteArrayView>& existingNames);

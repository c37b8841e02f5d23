#pragma once

#include "platform/Folder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>
#include <vector>

// How a folder tells names apart, as far as a rename into it depends on it.
enum class NameComparison {
    Exact,       // byte for byte (ext4, tmpfs, btrfs, XFS, ...)
    IgnoringCase // one entry answers to every case form of its name (FAT, a case-folded ext4 folder, ...)
};

// Which names the file system refuses beyond '/' and the length.
enum class RefusedNames {
    None,
    // The characters Windows refuses ("*:<>?\| and controls) always (FAT); a name ending in
    // a dot or a blank is changed or refused.
    WindowsCharacters,
    // Perhaps the names Windows refuses, perhaps none: NTFS, whose drivers refuse them only
    // when mounted so (ntfs-3g's windows_names), which the mount does not tell.
    MaybeWindowsNames
};

struct FolderNameRules {
    NameComparison comparison = NameComparison::Exact;
    qsizetype longestNameBytes = 255; // what the file system takes, in bytes, and never above NAME_MAX
    qsizetype longestNameUnits = 0;   // in UTF-16 code units, where the file system counts so (FAT); 0: no such limit
    // Where the folder ignores case: whether it compares as Unicode's case folding does (a
    // case-folded ext4 folder). Elsewhere (NTFS's upcase table, FAT's code page) letters whose
    // cases do not simply pair, such as a final sigma or a titlecase digraph, may or may not
    // match.
    bool foldsAsUnicode = false;
    // Mounted read-only (a read-only bind mount included), or not writable by this user:
    // nothing can be renamed.
    bool readOnly = false;
    RefusedNames refused = RefusedNames::None;
    // The folder's entries that another file system is mounted on: they cannot be renamed.
    std::vector<QByteArray> mountPoints;
};

// The folder's rules. Case is looked for three ways: the folder's case-folding flag (ext4,
// F2FS), a FAT or exFAT file system, and, for any other (FUSE mounts such as ntfs-3g with
// ignore_case), by behaviour: an entry of `existingNames` looked up under another case form
// of its name answers as that very entry, which has no other name, or, where every entry
// looked up has more than one name, under a case form the folder does not list. Nothing is
// written.
FolderNameRules folderNameRules(const Folder& folder, const std::vector<QByteArrayView>& existingNames);

// The rule of `rules.refused` for one name.
enum class NameRefusal { Taken, Refused, MaybeRefused };
NameRefusal nameRefusal(const FolderNameRules& rules, QByteArrayView name);

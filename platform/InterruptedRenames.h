#pragma once

#include <QByteArrayView>
#include <QString>
#include <functional>

// Where the file system refuses RENAME_NOREPLACE, an entry is renamed in two steps (see
// NoReplaceRenameFallback.h), and a rename killed between them leaves one of two traces:
//
//   - a hard link not yet unlinked: one file under its old name and under its new name;
//   - a placeholder not yet renamed over: an empty file under the new name.
//
// Left there, the next run would take the trace for one more entry and number every later
// one a place further. This finishes what the killed run was doing, before the next run of
// the same rename collects its entries. It recognises exactly these, among the folder's
// entries that are not folders:
//
//   1. Two names of one file (same device and inode), both in this folder, and no third
//      name of it here: one a name of the run's series (`isSeriesName`), the other not but
//      matching `extension`. The name outside the series is removed, as the killed run was
//      about to. The file itself, its contents, mode, owner and times, stays under the
//      series name: removing one of two names of a file removes no data.
//   2. A name of the run's series that is an empty regular file, owned by this user, with
//      one name, whose mode is exactly the placeholder's (the sticky bit and no permission
//      at all; see PlaceholderMode). It is removed: it holds nothing, and only this
//      program makes such a file.
//
// On the local file systems that honour RENAME_NOREPLACE (ext2/3/4, tmpfs, btrfs, XFS, F2FS)
// no rename takes two steps, and the folder is not looked through at all.
//
// Every name is checked again just before its removal. Not recognised, and left as they are:
// folders (they are never renamed in two steps), two names that are both or neither in the
// series, and placeholders on file systems that keep no modes (FAT), where nothing tells
// them from a user's empty file.
//
// Returns how many names were removed.
int finishInterruptedRenames(int directoryFd, const QString& extension,
                             const std::function<bool(QByteArrayView)>& isSeriesName);

#pragma once

#include "platform/Folder.h"

#include <QString>
#include <QStringList>

class QProcessEnvironment;

// The folders that hold the system's own programs, libraries and settings. Their entries
// have no extension for the rename's refusal of program files to catch ("ls", "libc.so.6"),
// so where they are must protect them: the rename never acts inside one, and the first start
// never opens one.
//
// Is the open folder one of them or inside one? Compared by identity, so that no link,
// bind mount or spelling of the path reaches one unseen.
bool isSystemFolder(const Folder& folder);
// The same for a path (following links); a path that does not open names none.
bool isSystemFolder(const QString& path);

// Windows' own: its Windows folder and its Program Files folders, as its environment names
// them, with '/' for '\'.
QStringList windowsSystemFolders(const QProcessEnvironment& environment);
// Does the canonical `path` lie in one of `folders`, compared as Windows compares paths
// (either slash, without regard to case)?
bool liesInWindowsFolder(const QString& path, const QStringList& folders);

// The working folder of a first start: the program's own folder, as the program was
// designed (a folder its user placed it in); but where that is a system folder or one the
// user cannot write (an installed program), the user's pictures folder, else the home folder.
QString firstStartFolder(const QString& programFolder);

#pragma once

#include <QByteArray>
#include <QString>

// The per-user folders of this program outside the settings, as paths without a trailing
// '/'; empty when there is no such place (no HOME, a relative XDG variable).
//   state:   ${XDG_STATE_HOME:-~/.local/state}/Corvale   (kept across log-ins)
//   runtime: ${XDG_RUNTIME_DIR}/Corvale                 (memory, gone at log-out)
QByteArray stateFolder();
QByteArray runtimeFolder();

// Makes the folder and the missing ones above it (mode 0700), and says whether it is now a
// folder of this user's that a symbolic link does not stand in for.
bool makeOwnFolder(const QByteArray& path);

// The folder of the running program file, as the system names it (on Windows with its
// backslashes, ending in one only at a drive's root such as C:\).
QString programFolder();

#pragma once

#include <QByteArray>

// Renames `from` to `to`, both relative to `directoryFd`, and never replaces an existing
// entry. Both are bare names (no '/', no NUL); a symbolic link is renamed itself. False on
// any failure (target exists, source vanished, name too long, ...), and nothing changes.
bool renameNoReplace(int directoryFd, const QByteArray& from, const QByteArray& to);

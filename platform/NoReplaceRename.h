#pragma once

#include <QByteArray>

// Renames `from` to `to`, both relative to `directoryFd`, and never replaces an existing
// entry. False on any failure (target exists, source vanished, name too long, ...).
bool renameNoReplace(int directoryFd, const QByteArray& from, const QByteArray& to);

#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// Names are bytes: each entry's name exactly as the file system holds it.
using EntryNames = std::vector<QByteArray>;

// The entries of a directory whose names match "*." + extension as Windows matches them:
// the name ends in "." + extension compared without regard to case (Cyrillic included),
// '*' and '?' in the extension are wildcards, an empty extension matches names without a
// dot. Every kind of entry is included (files, folders, links, hidden names, special
// files), never "." or "..". Ordered as NTFS orders names, so numbering is the same on
// every file system. A directory that cannot be read gives no entries.
EntryNames listMatchingEntries(int directoryFd, const QString& extension);
EntryNames listMatchingEntries(const QString& folder, const QString& extension);

bool nameMatchesExtension(const QByteArray& name, const QString& extension);
bool ntfsNameLess(const QByteArray& a, const QByteArray& b);

// What the user sees of a name: UTF-8, invalid bytes as U+FFFD.
QString displayName(const QByteArray& name);
// The bytes a name typed by the user is stored under.
QByteArray fileSystemName(const QString& name);

#pragma once

#include <QByteArray>
#include <QString>

// Plain, slow statements of the rules the listing implements fast, for the tests to hold the
// listing to.

// Whether the name matches the extension (or list of extensions) as the listing matches it.
bool nameMatchesExtension(const QByteArray& name, const QString& extension);
// The folder order: names compared as NTFS compares them, upcased; names that differ only in
// case, or only in bytes that do not decode, can both exist here (never on NTFS), and their
// raw bytes keep the order deterministic.
bool ntfsNameLess(const QByteArray& a, const QByteArray& b);
// Whether both paths name the same existing directory (same device and inode).
bool sameDirectory(const QString& a, const QString& b);

#pragma once

// The ways to rename without replacing where the file system refuses RENAME_NOREPLACE.
// Internal to the rename service; its tests call them directly.

#include <QByteArray>

// A name of one entry inside a directory: not empty, no '/' or NUL, not "." or "..".
bool isPlainEntryName(const QByteArray& name);

// Picks the safest of the two below for the entry: a hard link for anything but a folder,
// a placeholder for folders and where the file system refuses hard links.
bool renameNoReplaceFallback(int directoryFd, const QByteArray& from, const QByteArray& to);

// linkat(from, to) then unlinkat(from).
bool renameByHardLink(int directoryFd, const QByteArray& from, const QByteArray& to);

// Claims `to` with an empty placeholder of the source's kind, then renames over it.
bool renameOntoPlaceholder(int directoryFd, const QByteArray& from, const QByteArray& to);

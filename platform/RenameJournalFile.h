#pragma once

#include "platform/Folder.h"
#include "platform/SystemHandle.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The file a RenameJournal keeps, as each system keeps it: this user's own regular file in
// the program's state folder (never one a link stands in for), written at its end and made
// durable when asked. For RenameJournal alone.
namespace journalfile {

// The file's bytes when it is this user's own regular file of at most `longest` bytes, else
// nothing.
QByteArray readOwn(const QByteArray& path, qint64 longest);
// Opens the user's own file at `path` for writing at its end, making it and its folder where
// missing; an invalid handle when it cannot, and `whyNot` says why as the system words it.
SystemHandle openOwn(const QByteArray& path, QString& whyNot);
// Each false leaves the system's words for it to lastError().
bool append(const SystemHandle& file, const QByteArray& bytes);
bool truncate(const SystemHandle& file, qint64 size);
qint64 size(const SystemHandle& file);
bool sync(const SystemHandle& file);
// "<path>: <the system's words for the last failure>".
QString lastError(const QByteArray& path);
// Makes the names in the folder of `path` durable.
void syncFolderOf(const QByteArray& path);
// Puts `bytes` in place of the file at `path`, durably: written to the new file `aside`,
// synced, then renamed over it. False, and nothing changed, when any of that fails.
bool replace(const QByteArray& path, const QByteArray& aside, const QByteArray& bytes);
void remove(const QByteArray& path);

// The mark other users' runs see while this user's steps on a folder are in flight (where
// the system has such a place; see RenameJournal::anotherUsersStepsIn): made before the
// first step, removed with the journal. Empty where there is none.
QByteArray inFlightMarkFor(const QByteArray& folderKey);
void setOwnMark(const QByteArray& mark);
void clearOwnMark(const QByteArray& mark);

} // namespace journalfile

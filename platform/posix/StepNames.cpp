/*
 * Passes each step on a name in an open Folder to the overload that takes the folder's descriptor,
 * and returns its result unchanged. Nothing is checked or closed here, so the rules for these
 * steps belong in those overloads.
 */
#include "platform/StepNames.h"

#include "platform/posix/NoReplaceRenameFallback.h"
#include "platform/posix/PosixFolder.h"

bool isFreeName(const Folder& folder, const QByteArray& name)
{
    return isFreeName(fdOf(folder), name);
}

Removal removeNameOf(const Folder& folder, const QByteArray& name, const EntryProof& entry, const QByteArray& aside)
{
    return removeNameOf(fdOf(folder), name, entry, aside);
}

bool removeAsideName(const Folder& folder, const QByteArray& aside, const EntryProof& entry)
{
    return removeAsideName(fdOf(folder), aside, entry);
}

bool putBackAsideName(const Folder& folder, const QByteArray& aside, const QByteArray& name, const EntryProof& entry)
{
    return putBackAsideName(fdOf(folder), aside, name, entry);
}

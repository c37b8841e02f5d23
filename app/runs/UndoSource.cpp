#include "app/runs/UndoSource.h"

bool UndoSource::isStillTheEntry(const EntryIdentity& then, const std::optional<CreationCutoff>& fence,
                                 const std::optional<EntryIdentity>& now)
{
    if (!now)
        return false;
    if (!fence)
        return *now == then;
    return now->device == then.device && now->inode == then.inode && clockPastCutoff(*fence)
           && createdBeforeOrUnknown(*now, *fence);
}

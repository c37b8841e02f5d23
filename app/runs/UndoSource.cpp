/*
 * Decides whether what a name names now is the entry a run renamed.
 */
#include "app/runs/UndoSource.h"

bool UndoSource::isStillTheEntry(const EntryIdentity& then, const std::optional<CreationCutoff>& cutoff,
                                 const std::optional<EntryIdentity>& now)
{
    if (!now)
        return false;
    // Without a cutoff the recorded identity is complete, so it must match whole.
    if (!cutoff)
        return *now == then;
    return now->device == then.device && now->inode == then.inode && clockPastCutoff(*cutoff)
           && createdBeforeOrUnknown(*now, *cutoff);
}

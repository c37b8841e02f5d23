/*
 * Tells whether an entry found now is still the recorded one.
 */
#include "app/UndoSource.h"

bool UndoSource::isStillTheEntry(const EntryIdentity& then, const std::optional<BirthFence>& fence,
                                 const std::optional<EntryIdentity>& now)
{
    if (!now)
        return false;
    if (!fence)
        return *now == then;
    // Device and inode must match; the fence checks replace full equality.
    return now->device == then.device && now->inode == then.inode && clockPastFence(*fence)
           && bornBeforeOrUnknown(*now, *fence);
}

#pragma once

// Large blocks (a big folder's names, the list's lines) get pages of their own, so that
// what a listing or a run frees goes back to the system at once instead of staying with
// the allocator, where the next, differently sized, phase could not always reuse it.
// Called once, first thing in the program.
void returnLargeBlocksWhenFreed();

// Hands back to the system the pages of what a large listing freed in small pieces (its
// runs of names), which the allocator would otherwise keep for the rest of the session.
void returnFreedPages();

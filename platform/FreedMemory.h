#pragma once

// Large blocks (a big folder's names, the list's lines) get pages of their own, so that
// what a listing or a run frees goes back to the system at once instead of staying with
// the allocator, where the next, differently sized, phase could not always reuse it.
// Called once, first thing in the program.
void returnLargeBlocksWhenFreed();

#pragma once

// Peak resident memory of this process (VmHWM), in MiB.
double peakResidentMb();
// Resident memory of this process now (VmRSS), in MiB.
double residentMb();

// What the allocator has handed out and not had back (its arenas' blocks in use and its own
// mappings, counted whole whether touched or not), in MiB: beside the resident size, it
// tells memory in use from memory the allocator merely keeps.
double heapInUseMb();

// Lowers the recorded peak to the current resident size, so the next peak belongs to what
// runs after this call. False where the kernel does not offer it.
bool resetPeakResident();

// Hands memory that was freed but is still held by the allocator back to the system, so the
// figures of one phase are not those of the phase before.
void releaseFreedMemory();

#pragma once

// Peak resident memory of this process (VmHWM), in MiB.
double peakResidentMb();
// Resident memory of this process now (VmRSS), in MiB.
double residentMb();

// Lowers the recorded peak to the current resident size, so the next peak belongs to what
// runs after this call. False where the kernel does not offer it.
bool resetPeakResident();

// Hands memory that was freed but is still held by the allocator back to the system, so the
// figures of one phase are not those of the phase before.
void releaseFreedMemory();

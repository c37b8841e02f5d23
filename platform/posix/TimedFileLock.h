#pragma once

#include <chrono>
#include <sys/types.h>

// Exclusive locks on single bytes of an open file, as open-file-description locks: owned by
// the open file, not the process, so two opens conflict even within one process, and closing
// the file releases them.
//
// Takes the lock on `byte`, waiting for it until `deadline` at most. The wait blocks in the
// kernel, which wakes it when the holder lets go; a one-shot timer signal aimed at this
// thread alone ends it at the deadline. False when the deadline passed or locking failed.
bool lockByteUntil(int fd, off_t byte, std::chrono::steady_clock::time_point deadline);
void unlockByte(int fd, off_t byte);

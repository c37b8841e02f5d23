#pragma once

// Times the system calls the program's listing and renaming make, so that a stall of the
// event loop can be split into the kernel's part and the program's own. The benchmark is
// linked with --wrap for these calls (bench/CMakeLists.txt): every call of them in the
// program's libraries passes through here, and is timed only while the clock runs.
namespace SystemCallClock {

void start();
void stop();
// Nanoseconds spent inside the timed calls since start().
long long totalNs();
// The longest single timed call since start(), in milliseconds.
double longestMs();

} // namespace SystemCallClock

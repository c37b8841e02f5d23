/*
 * Adds up the time spent in four wrapped calls. Each __wrap_ function hands its real call to timed
 * as a lambda, and timed updates the shared total and longest while running is set. start() clears
 * both, and stop() leaves them in place to be read afterwards.
 */
#include "bench/SystemCallClock.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace {

bool running = false;
long long total = 0;
long long longest = 0;

long long nowNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened before multiplying, so the product is computed in long long: 2 s and 5 ns give
    // 2000000005.
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

template <typename Call> auto timed(Call call)
{
    // While the clock is stopped the call goes straight through, without the cost of two clock
    // readings.
    if (!running)
        return call();
    const long long before = nowNs();
    const auto result = call();
    const long long spent = nowNs() - before;
    total += spent;
    longest = std::max(longest, spent);
    return result;
}

} // namespace

namespace SystemCallClock {

void start()
{
    total = longest = 0;
    running = true;
}

void stop()
{
    running = false;
}

long long totalNs()
{
    return total;
}

double longestMs()
{
    return static_cast<double>(longest) / 1e6;
}

} // namespace SystemCallClock

// The linker's --wrap gives these their names.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {
int __real_renameat2(int, const char*, int, const char*, unsigned int);
int __real_statx(int, const char*, int, unsigned int, struct statx*);
dirent* __real_readdir(DIR*);
ssize_t __real_getdents64(int, void*, size_t);

int __wrap_renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    return timed([&] { return __real_renameat2(fromDir, from, toDir, to, flags); });
}

int __wrap_statx(int dir, const char* path, int flags, unsigned int mask, struct statx* info)
{
    return timed([&] { return __real_statx(dir, path, flags, mask, info); });
}

dirent* __wrap_readdir(DIR* dir)
{
    // readdir hands entries out of a buffer it refills from the kernel, so many of the calls timed
    // here make no system call.
    return timed([&] { return __real_readdir(dir); });
}

ssize_t __wrap_getdents64(int dir, void* buffer, size_t length)
{
    return timed([&] { return __real_getdents64(dir, buffer, length); });
}
}
// NOLINTEND(bugprone-reserved-identifier)

/*
 * Reads this process's memory figures from /proc/self and the allocator, all in MiB; statusMb
 * answers -1 when the field is not found, which peakResidentMb takes as its cue to ask getrusage
 * instead.
 */
#include "bench/ProcessMemory.h"

#include <fstream>
#include <malloc.h>
#include <sstream>
#include <string>
#include <sys/resource.h>

namespace {

double statusMb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            // "VmRSS:   204800 kB" leaves 204800 after the name, which gives 200.
            std::istringstream fields(line.substr(std::string(field).size()));
            double kib = 0;
            fields >> kib;
            return kib / 1024.0;
        }
    }
    return -1;
}

} // namespace

double peakResidentMb()
{
    if (const double mb = statusMb("VmHWM:"); mb >= 0)
        return mb;
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux counts ru_maxrss in KiB.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double residentMb()
{
    return statusMb("VmRSS:");
}

double heapInUseMb()
{
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

bool resetPeakResident()
{
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
    // Forces the write now, so that the stream's state tells whether the kernel took it.
    clearRefs.flush();
    return static_cast<bool>(clearRefs);
}

void releaseFreedMemory()
{
    ::malloc_trim(0);
}

#pragma once

#include <cstdint>
#include <utility>

// Owns one open handle of the system (a file descriptor; on Windows a HANDLE) and closes it
// when it goes. -1 is no handle on both systems (INVALID_HANDLE_VALUE on Windows).
class SystemHandle {
public:
    using Native = std::intptr_t;
    static constexpr Native None = -1;

    SystemHandle() = default;
    explicit SystemHandle(Native handle) : handle_(handle) {}
    ~SystemHandle();
    SystemHandle(SystemHandle&& other) noexcept : handle_(std::exchange(other.handle_, None)) {}
    SystemHandle& operator=(SystemHandle&& other) noexcept;
    SystemHandle(const SystemHandle&) = delete;
    SystemHandle& operator=(const SystemHandle&) = delete;

    // Which values are handles is the system's: a descriptor is >= 0, a HANDLE neither -1 nor 0.
    bool valid() const;
    Native native() const { return handle_; }
    // Closes now, reporting the error that closing may be the first to see.
    bool close();

private:
    Native handle_ = None;
};

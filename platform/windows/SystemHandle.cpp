/*
 * Owns one system handle and gives it up by destruction, move assignment or close(); an empty one
 * is skipped.
 */
#include "platform/SystemHandle.h"

#include <windows.h>

SystemHandle::~SystemHandle()
{
    if (valid())
        ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

SystemHandle& SystemHandle::operator=(SystemHandle&& other) noexcept
{
    if (this != &other) {
        if (valid())
            ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
        handle_ = std::exchange(other.handle_, None);
    }
    return *this;
}

bool SystemHandle::valid() const
{
    return handle_ != None && handle_ != 0;
}

bool SystemHandle::close()
{
    // Emptied before the call, so the destructor does not close the same handle again.
    const Native handle = std::exchange(handle_, None);
    return handle == None || handle == 0 || ::CloseHandle(reinterpret_cast<HANDLE>(handle));
}

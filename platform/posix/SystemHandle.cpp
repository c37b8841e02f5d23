/*
 * Owns one descriptor and closes it on destruction or when another is moved in.
 */
#include "platform/SystemHandle.h"

#include <unistd.h>

SystemHandle::~SystemHandle()
{
    if (valid())
        ::close(static_cast<int>(handle_));
}

SystemHandle& SystemHandle::operator=(SystemHandle&& other) noexcept
{
    if (this != &other) {
        if (valid())
            ::close(static_cast<int>(handle_));
        handle_ = std::exchange(other.handle_, None);
    }
    return *this;
}

bool SystemHandle::valid() const
{
    return handle_ >= 0;
}

bool SystemHandle::close()
{
    // Given up before closing, so a failed close is not repeated: Linux may already have reused
    // the number.
    const Native handle = std::exchange(handle_, None);
    return handle < 0 || ::close(static_cast<int>(handle)) == 0;
}

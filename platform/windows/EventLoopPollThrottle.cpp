// Windows' event dispatcher waits on its message queue and its handles in one call and
// asks nothing of the kernel when a yield finds no message: there is nothing to throttle.
#include "platform/EventLoopPollThrottle.h"

EventLoopPollThrottle::EventLoopPollThrottle(std::chrono::microseconds)
{
}

EventLoopPollThrottle::~EventLoopPollThrottle() = default;

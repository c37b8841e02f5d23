#pragma once

#include <csignal>
#include <sys/resource.h>

// While it lives, no file of this process can grow beyond `bytes` (RLIMIT_FSIZE): a write
// past the limit fails with EFBIG, as on a file system that refuses it, even for root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(long long bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = static_cast<rlim_t>(bytes < 1 ? 1 : bytes);
        active_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool isActive() const { return active_; }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
    bool active_ = false;
};

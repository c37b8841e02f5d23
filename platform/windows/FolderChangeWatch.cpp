// On Windows no watch vouches for a folder: the change journal and ReadDirectoryChangesW
// report changes after the fact, from a buffer that may overflow, and not the entries' own
// file numbers with the read. Every read of the folder is taken afresh.
#include "platform/FolderChangeWatch.h"

#include <utility>

FolderChangeWatch FolderChangeWatch::start(const Folder&)
{
    return {};
}

FolderChangeWatch::~FolderChangeWatch() = default;

FolderChangeWatch::FolderChangeWatch(FolderChangeWatch&& other) noexcept
    : watch_(std::exchange(other.watch_, -1)), device_(other.device_), inode_(other.inode_)
{
}

FolderChangeWatch& FolderChangeWatch::operator=(FolderChangeWatch&& other) noexcept
{
    watch_ = std::exchange(other.watch_, -1);
    device_ = other.device_;
    inode_ = other.inode_;
    return *this;
}

void FolderChangeWatch::release()
{
    watch_ = -1;
}

bool FolderChangeWatch::vouchesFor(const Folder&)
{
    return false;
}

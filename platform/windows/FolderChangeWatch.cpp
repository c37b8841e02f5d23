#include "platform/FolderChangeWatch.h"

#include <utility>

// Windows reports a folder's changes only to a reader that started before them and keeps
// reading (ReadDirectoryChangesW), with no word of the folder itself being moved: nothing
// vouches here, and a run reads its folder again.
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

bool FolderChangeWatch::vouchesFor(const Folder&)
{
    return false;
}

void FolderChangeWatch::release()
{
    watch_ = -1;
}

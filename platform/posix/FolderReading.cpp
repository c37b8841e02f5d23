#include "platform/FolderReading.h"

#include "platform/EntryNames.h"
#include "platform/posix/FileDescriptor.h"
#include "platform/posix/PosixFolder.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

// Straight from the kernel into one buffer, a few system calls for a whole folder, and no
// copy of a name.
struct FolderReading::State {
    static constexpr std::size_t BufferBytes = std::size_t{64} * 1024;
    FileDescriptor directory;
    std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(BufferBytes);
    std::size_t filled = 0;
    std::size_t at = 0;
    bool opened = false;
    bool ended = false;
    bool failed = false;
};

FolderReading::FolderReading(const Folder& folder) : state_(std::make_unique<State>())
{
    // A descriptor of its own, so that the read starts at the first entry whoever read before.
    if (folder.isOpen())
        state_->directory = FileDescriptor(::openat(fdOf(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    state_->opened = state_->directory.valid();
    state_->failed = !state_->opened;
    state_->ended = state_->failed;
}

FolderReading::~FolderReading() = default;

bool FolderReading::isOpen() const
{
    return state_->opened;
}

bool FolderReading::failed() const
{
    return state_->failed;
}

bool FolderReading::next(QByteArrayView& name, std::uint64_t& fileNumber)
{
    State& s = *state_;
    for (;;) {
        if (s.ended)
            return false;
        if (s.at >= s.filled) {
            const ssize_t got = ::getdents64(s.directory.get(), s.buffer.get(), State::BufferBytes);
            if (got <= 0) {
                // A folder removed while it is read ends there, as readdir() has it.
                s.failed = got < 0 && errno != ENOENT;
                s.ended = true;
                s.directory = FileDescriptor();
                return false;
            }
            s.filled = static_cast<std::size_t>(got);
            s.at = 0;
        }
        const auto* entry = reinterpret_cast<const dirent64*>(s.buffer.get() + s.at);
        const std::size_t nameRoom = entry->d_reclen - offsetof(dirent64, d_name);
        s.at += entry->d_reclen;
        const QByteArrayView read(entry->d_name, static_cast<qsizetype>(::strnlen(entry->d_name, nameRoom)));
        if (isDotOrDotDot(read))
            continue;
        name = read;
        fileNumber = entry->d_ino;
        return true;
    }
}

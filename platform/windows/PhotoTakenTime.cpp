// The photo's date on Windows: the entry is opened by its path under the open folder as it is
// now, never following a reparse point, and read only when it is a plain file.
#include "platform/PhotoTakenTime.h"

#include "platform/PhotoTakenTimeReading.h"
#include "platform/windows/WideNames.h"

#include <limits>
#include <windows.h>

namespace {

// Holds one open handle together with the information read from it at opening, so the attributes,
// size and modified time describe the same file even if its name passes to another meanwhile.
class PhotoFile {
public:
    PhotoFile(const Folder& folder, QByteArrayView name)
    {
        const std::optional<std::wstring> path = entryPathIn(folder, name);
        if (!path)
            return;
        // Backup semantics lets a folder be opened too: isPlainFile then keeps it from being read,
        // but its modified time is still to be had. Full sharing leaves other programs able to
        // write, rename or delete the file meanwhile.
        handle_ = CreateFileW(path->c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        // An open object has info_ filled; without the information it counts as not open.
        if (handle_ != INVALID_HANDLE_VALUE && !GetFileInformationByHandle(handle_, &info_)) {
            CloseHandle(handle_);
            handle_ = INVALID_HANDLE_VALUE;
        }
    }
    ~PhotoFile()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    // A copy would close the same handle a second time.
    PhotoFile(const PhotoFile&) = delete;
    PhotoFile& operator=(const PhotoFile&) = delete;

    bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool isPlainFile() const
    {
        return isOpen()
               && !(info_.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT
                                              | FILE_ATTRIBUTE_DEVICE));
    }
    std::uint64_t size() const { return (std::uint64_t(info_.nFileSizeHigh) << 32) | info_.nFileSizeLow; }
    // Nanoseconds since 1970 UTC.
    std::int64_t modified() const
    {
        const std::int64_t ticks =
            std::int64_t((std::uint64_t(info_.ftLastWriteTime.dwHighDateTime) << 32) | info_.ftLastWriteTime.dwLowDateTime);
        // Ticks of 116444736010000000 are 10000000 past 1970, which gives 1000000000 ns, one
        // second.
        constexpr std::int64_t From1601To1970 = 116444736000000000LL; // in 100 ns
        return (ticks - From1601To1970) * 100;
    }
    void readHead(std::size_t size, std::vector<unsigned char>& head) const
    {
        head.resize(size);
        std::size_t have = 0;
        OVERLAPPED at{};
        while (have < size) {
            // The position is given with each read, so every call starts at the file's beginning,
            // whatever was read before.
            at.Offset = DWORD(have);
            at.OffsetHigh = 0;
            DWORD got = 0;
            if (!ReadFile(handle_, head.data() + have, DWORD(size - have), &got, &at) || got == 0)
                break;
            have += got;
        }
        // A file that ends early, or a failed read, leaves head shorter than asked.
        head.resize(have);
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    BY_HANDLE_FILE_INFORMATION info_{};
};

std::optional<std::int64_t> takenTimeOf(const PhotoFile& file)
{
    if (!file.isPlainFile())
        return std::nullopt;
    return takenTimeInPhoto(file.size(),
                            [&file](std::size_t size, std::vector<unsigned char>& head) { file.readHead(size, head); });
}

} // namespace

std::optional<std::int64_t> exifTakenTime(const Folder& folder, QByteArrayView name)
{
    // The temporary keeps the handle open until takenTimeOf has returned.
    return takenTimeOf(PhotoFile(folder, name));
}

std::int64_t takenTimeOrModified(const Folder& folder, QByteArrayView name)
{
    const PhotoFile file(folder, name);
    if (!file.isOpen())
        return std::numeric_limits<std::int64_t>::max();
    if (const std::optional<std::int64_t> taken = takenTimeOf(file))
        return *taken;
    return file.modified();
}

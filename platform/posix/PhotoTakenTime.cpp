#include "platform/PhotoTakenTime.h"
#include "platform/PhotoTakenTimeReading.h"

#include "platform/posix/PosixFolder.h"

#include "platform/posix/FileDescriptor.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Exiv2 0.27 still hands images out in std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

namespace {

// A JPEG's EXIF (its APP1 segment) and a TIFF-based RAW's first directories sit in the
// first few KB: one page is read first, and a value or directory that lies further is read
// alone where it is, so that a long EXIF block (maker notes, a large description) costs a
// few more small reads rather than the whole block.
constexpr std::size_t HeadBytes = 4096;
// Where a JPEG's EXIF is looked for: its segments before the picture within this much (the
// APP1 segment comes first or after a few others of at most 64 KB each); a TIFF directory's
// entries up to this many.
constexpr std::uint64_t JpegSegmentsSearched = std::uint64_t{4} * 1024 * 1024;
constexpr std::uint16_t LongestDirectory = 1024;
// Other formats go to Exiv2, which looks at this much first and then at more.
constexpr std::size_t OtherFirstRead = std::size_t{64} * 1024;
constexpr std::size_t OtherLongerRead = std::size_t{4} * 1024 * 1024;

// The first bytes of an open file, and any others on demand: a read past them fills a
// window of the same size there, which serves the directory or value read next nearby.
class FileBytes {
public:
    // The buffers are left unset: only bytes a read filled are ever looked at, and clearing
    // 8 KB a photo would add to every photo what its reads are meant to save.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init)
    FileBytes(int fd, std::uint64_t fileSize) : fd_(fd), fileSize_(fileSize)
    {
        headSize_ = readAt(0, head_.data(), std::min<std::uint64_t>(head_.size(), fileSize));
    }
    std::uint64_t size() const { return fileSize_; }
    // `count` bytes at `offset` into `out`; false if the file does not hold them all.
    bool read(std::uint64_t offset, void* out, std::size_t count)
    {
        if (offset > fileSize_ || count > fileSize_ - offset)
            return false;
        if (offset + count <= headSize_) {
            std::memcpy(out, head_.data() + offset, count);
            return true;
        }
        if (count > window_.size())
            return readAt(offset, static_cast<unsigned char*>(out), count) == count;
        if (windowSize_ == 0 || offset < windowStart_ || offset + count > windowStart_ + windowSize_) {
            windowStart_ = offset;
            windowSize_ = readAt(offset, window_.data(), std::min<std::uint64_t>(window_.size(), fileSize_ - offset));
            if (windowSize_ < count)
                return false;
        }
        std::memcpy(out, window_.data() + (offset - windowStart_), count);
        return true;
    }

private:
    std::size_t readAt(std::uint64_t offset, unsigned char* out, std::size_t count) const
    {
        std::size_t have = 0;
        while (have < count) {
            const ssize_t got = ::pread(fd_, out + have, count - have, static_cast<off_t>(offset + have));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            have += static_cast<std::size_t>(got);
        }
        return have;
    }

    int fd_;
    std::uint64_t fileSize_;
    std::array<unsigned char, HeadBytes> head_;
    std::size_t headSize_ = 0;
    std::array<unsigned char, HeadBytes> window_;
    std::uint64_t windowStart_ = 0;
    std::size_t windowSize_ = 0;
};

// The three tags of the EXIF directory that say when the photo was taken.
enum : std::uint16_t {
    ExifDirectoryTag = 0x8769,
    DateTimeOriginalTag = 0x9003,
    OffsetTimeOriginalTag = 0x9011,
    SubSecTimeOriginalTag = 0x9291,
};

// A TIFF structure (a TIFF file, or the one inside a JPEG's APP1 segment) that starts at
// `base` in the file and is `size` bytes long; its offsets count from `base`.
class TiffReader {
public:
    TiffReader(FileBytes& file, std::uint64_t base, std::uint64_t size) : file_(file), base_(base), size_(size) {}

    std::optional<std::int64_t> takenTime()
    {
        unsigned char header[8];
        if (!bytesAt(0, header, sizeof header))
            return std::nullopt;
        if (std::memcmp(header, "II", 2) == 0)
            bigEndian_ = false;
        else if (std::memcmp(header, "MM", 2) == 0)
            bigEndian_ = true;
        else
            return std::nullopt;
        if (number16(header + 2) != 42)
            return std::nullopt;
        Entry exifDirectory;
        if (!findEntry(number32(header + 4), ExifDirectoryTag, exifDirectory))
            return std::nullopt;
        // The directory's offset is the entry's value (LONG or IFD), held in the entry itself.
        const std::uint32_t exifAt = number32(exifDirectory.value);
        Text dateTime;
        Text subSeconds;
        Text offset;
        if (!readExifTexts(exifAt, dateTime, subSeconds, offset) || dateTime.size == 0)
            return std::nullopt;
        return exifTimeOf(dateTime.view(), subSeconds.view(), offset.view());
    }

private:
    struct Entry {
        std::uint16_t tag = 0;
        std::uint16_t type = 0;
        std::uint32_t count = 0;
        unsigned char value[4] = {};
    };
    // An ASCII value up to its first NUL; longer ones than any date are cut short.
    struct Text {
        char bytes[40] = {};
        std::size_t size = 0;
        std::string_view view() const { return std::string_view(bytes, size); }
    };

    bool bytesAt(std::uint64_t offset, void* out, std::size_t count) const
    {
        return offset <= size_ && count <= size_ - offset && file_.read(base_ + offset, out, count);
    }
    std::uint16_t number16(const unsigned char* at) const
    {
        return bigEndian_ ? std::uint16_t(at[0] << 8 | at[1]) : std::uint16_t(at[1] << 8 | at[0]);
    }
    std::uint32_t number32(const unsigned char* at) const
    {
        return bigEndian_ ? std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 | at[3]
                          : std::uint32_t(at[3]) << 24 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[1]) << 8 | at[0];
    }
    bool entryAt(std::uint64_t offset, Entry& entry) const
    {
        unsigned char raw[12];
        if (!bytesAt(offset, raw, sizeof raw))
            return false;
        entry.tag = number16(raw);
        entry.type = number16(raw + 2);
        entry.count = number32(raw + 4);
        std::memcpy(entry.value, raw + 8, 4);
        return true;
    }
    // Calls `found` for each entry of the directory at `offset`; false if it cannot be read.
    template <typename Found> bool eachEntry(std::uint32_t offset, Found&& found) const
    {
        unsigned char count[2];
        if (!bytesAt(offset, count, sizeof count))
            return false;
        // No writer's directory holds this many; a damaged one is not read to its end.
        const std::uint16_t entries = std::min<std::uint16_t>(number16(count), LongestDirectory);
        for (std::uint16_t i = 0; i < entries; ++i) {
            Entry entry;
            if (!entryAt(offset + 2 + std::uint64_t(i) * 12, entry))
                return false;
            if (!found(entry))
                break;
        }
        return true;
    }
    bool findEntry(std::uint32_t directory, std::uint16_t tag, Entry& entry) const
    {
        bool seen = false;
        eachEntry(directory, [&](const Entry& candidate) {
            seen = candidate.tag == tag && (candidate.type == 4 || candidate.type == 13) && candidate.count == 1;
            if (seen)
                entry = candidate;
            return !seen;
        });
        return seen;
    }
    bool textOf(const Entry& entry, Text& text) const
    {
        // ASCII, or UNDEFINED as some writers mark it: a byte a character.
        if (entry.type != 2 && entry.type != 7)
            return false;
        const std::size_t count = std::min<std::size_t>(entry.count, sizeof text.bytes);
        if (entry.count <= 4)
            std::memcpy(text.bytes, entry.value, count);
        else if (!bytesAt(number32(entry.value), text.bytes, count))
            return false;
        text.size = static_cast<std::size_t>(std::find(text.bytes, text.bytes + count, '\0') - text.bytes);
        return true;
    }
    // Every entry is looked at: not every writer keeps them sorted by tag.
    bool readExifTexts(std::uint32_t directory, Text& dateTime, Text& subSeconds, Text& offset) const
    {
        return eachEntry(directory, [&](const Entry& entry) {
            if (entry.tag == DateTimeOriginalTag)
                textOf(entry, dateTime);
            else if (entry.tag == OffsetTimeOriginalTag)
                textOf(entry, offset);
            else if (entry.tag == SubSecTimeOriginalTag)
                textOf(entry, subSeconds);
            return true;
        });
    }

    FileBytes& file_;
    std::uint64_t base_;
    std::uint64_t size_;
    bool bigEndian_ = false;
};

// A JPEG's EXIF is its APP1 segment before the picture: the segments before it are stepped
// over by their lengths, and only the directories that hold the date are read.
std::optional<std::int64_t> takenTimeInJpeg(FileBytes& file)
{
    std::uint64_t at = 2;
    unsigned char marker[4];
    while (at < JpegSegmentsSearched && file.read(at, marker, 2)) {
        if (marker[0] != 0xFF)
            return std::nullopt;
        if (marker[1] == 0xFF) {
            ++at;
            continue;
        }
        if (marker[1] == 0x01 || (marker[1] >= 0xD0 && marker[1] <= 0xD8)) {
            at += 2;
            continue;
        }
        if (marker[1] == 0xDA || marker[1] == 0xD9)
            return std::nullopt; // the picture begins: no EXIF before it
        if (!file.read(at + 2, marker + 2, 2))
            return std::nullopt;
        const std::size_t length = std::size_t(marker[2]) << 8 | marker[3];
        if (length < 2)
            return std::nullopt;
        char exifMark[6];
        if (marker[1] == 0xE1 && length >= 8 && file.read(at + 4, exifMark, 6)
            && std::memcmp(exifMark, "Exif\0\0", 6) == 0)
            return TiffReader(file, at + 10, std::min<std::uint64_t>(length - 8, file.size() - (at + 10))).takenTime();
        at += 2 + length;
    }
    return std::nullopt;
}

std::string tagText(const Exiv2::ExifData& exif, const char* key)
{
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    return found == exif.end() ? std::string() : found->toString();
}

// The first `size` bytes of the file (fewer when it is shorter), into `head`.
void headOf(int fd, std::size_t size, std::vector<Exiv2::byte>& head)
{
    head.resize(size);
    std::size_t have = 0;
    while (have < size) {
        const ssize_t got = ::pread(fd, head.data() + have, size - have, static_cast<off_t>(have));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        have += static_cast<std::size_t>(got);
    }
    head.resize(have);
}

// Any other format Exiv2 knows, from the bytes the file starts with; nothing when what holds
// the date may lie further.
std::optional<std::int64_t> takenTimeByExiv2(const std::vector<Exiv2::byte>& head, bool& needsMore)
{
    needsMore = false;
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(head.data(), static_cast<long>(head.size()));
    if (image.get() == nullptr)
        return std::nullopt;
    needsMore = true;
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    const std::string dateTime = tagText(exif, "Exif.Photo.DateTimeOriginal");
    if (dateTime.empty())
        return std::nullopt;
    needsMore = false;
    return exifTimeOf(dateTime, tagText(exif, "Exif.Photo.SubSecTimeOriginal"),
                  tagText(exif, "Exif.Photo.OffsetTimeOriginal"));
}

std::optional<std::int64_t> takenTimeInOtherFormat(int fd, std::uint64_t fileSize)
{
    static const bool quiet = [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        return true;
    }();
    (void)quiet;
    // Exiv2 reports damaged and truncated files by throwing; none of it leaves here.
    bool needsMore = false;
    try {
        std::vector<Exiv2::byte> head;
        headOf(fd, OtherFirstRead, head);
        if (const std::optional<std::int64_t> taken = takenTimeByExiv2(head, needsMore))
            return taken;
    } catch (const std::exception&) {
        needsMore = true;
    }
    if (!needsMore || fileSize <= OtherFirstRead)
        return std::nullopt;
    try {
        std::vector<Exiv2::byte> head;
        headOf(fd, OtherLongerRead, head);
        return takenTimeByExiv2(head, needsMore);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The entry's name NUL-terminated for a system call, on the stack where it fits (every
// name a Linux file system holds does).
class NamePath {
public:
    explicit NamePath(QByteArrayView name)
    {
        const auto size = static_cast<std::size_t>(name.size());
        if (size < inPlace_.size()) {
            std::memcpy(inPlace_.data(), name.data(), size);
            inPlace_[size] = '\0';
        } else {
            long_.assign(name.data(), size);
        }
    }
    const char* get() const { return long_.empty() ? inPlace_.data() : long_.c_str(); }

private:
    std::array<char, 256> inPlace_{};
    std::string long_;
};

std::optional<std::int64_t> exifTakenTimeOf(int directoryFd, const char* path, const struct stat& status)
{
    // Only a regular file is opened: a device or a pipe is never read for a date.
    if (!S_ISREG(status.st_mode))
        return std::nullopt;
    const FileDescriptor file(::openat(directoryFd, path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.valid())
        return std::nullopt;
    const auto fileSize = static_cast<std::uint64_t>(status.st_size);
    FileBytes bytes(file.get(), fileSize);
    unsigned char start[4];
    if (!bytes.read(0, start, sizeof start))
        return std::nullopt;
    if (start[0] == 0xFF && start[1] == 0xD8)
        return takenTimeInJpeg(bytes);
    // The common RAW formats (CR2, NEF, ARW, DNG, PEF, ...) are TIFF files themselves.
    if (std::memcmp(start, "II*\0", 4) == 0 || std::memcmp(start, "MM\0*", 4) == 0)
        return TiffReader(bytes, 0, fileSize).takenTime();
    return takenTimeInOtherFormat(file.get(), fileSize);
}

} // namespace

std::optional<std::int64_t> exifTakenTime(const Folder& folder, QByteArrayView name)
{
    const int directoryFd = fdOf(folder);
    const NamePath path(name);
    struct stat status {};
    if (::fstatat(directoryFd, path.get(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return exifTakenTimeOf(directoryFd, path.get(), status);
}

std::int64_t takenTimeOrModified(const Folder& folder, QByteArrayView name)
{
    const int directoryFd = fdOf(folder);
    const NamePath path(name);
    struct stat status {};
    if (::fstatat(directoryFd, path.get(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::numeric_limits<std::int64_t>::max();
    if (const std::optional<std::int64_t> taken = exifTakenTimeOf(directoryFd, path.get(), status))
        return *taken;
    return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
}

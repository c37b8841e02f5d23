#include "platform/PhotoTakenTime.h"

#include "platform/FileDescriptor.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Exiv2 0.27 still hands images out in std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

namespace {

// Where JPEG and the common RAW formats keep their EXIF: a JPEG's APP1 segment is at most
// 64 KB and comes first; a TIFF-based RAW may point further, and is read again at more.
constexpr std::size_t FirstRead = 64 * 1024;
constexpr std::size_t LongerRead = 4 * 1024 * 1024;

std::vector<Exiv2::byte> headOf(int fd, std::size_t size)
{
    std::vector<Exiv2::byte> head(size);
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
    return head;
}

std::string tagText(const Exiv2::ExifData& exif, const char* key)
{
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    return found == exif.end() ? std::string() : found->toString();
}

// "2024:05:01 13:45:07", "123", "+02:00".
std::optional<std::int64_t> timeOf(const std::string& dateTime, const std::string& subSeconds,
                                   const std::string& offset)
{
    const QDateTime wall = QDateTime::fromString(QString::fromStdString(dateTime).trimmed(),
                                                 QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    if (!wall.isValid())
        return std::nullopt;
    QDateTime taken(wall.date(), wall.time());
    const QString offsetText = QString::fromStdString(offset).trimmed();
    if (offsetText.size() == 6 && (offsetText[0] == QLatin1Char('+') || offsetText[0] == QLatin1Char('-'))
        && offsetText[3] == QLatin1Char(':')) {
        bool hoursRead = false;
        bool minutesRead = false;
        const int hours = offsetText.mid(1, 2).toInt(&hoursRead);
        const int minutes = offsetText.mid(4, 2).toInt(&minutesRead);
        if (hoursRead && minutesRead) {
            const int seconds = (hours * 3600 + minutes * 60) * (offsetText[0] == QLatin1Char('-') ? -1 : 1);
            taken = QDateTime(wall.date(), wall.time(), QTimeZone(seconds));
        }
    }
    std::int64_t fraction = 0;
    std::int64_t scale = 100'000'000;
    for (const char digit : subSeconds) {
        if (digit < '0' || digit > '9')
            break;
        fraction += (digit - '0') * scale;
        scale /= 10;
        if (scale == 0)
            break;
    }
    return taken.toSecsSinceEpoch() * 1'000'000'000 + fraction;
}

std::optional<std::int64_t> takenTimeIn(const std::vector<Exiv2::byte>& head)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(head.data(), static_cast<long>(head.size()));
    if (image.get() == nullptr)
        return std::nullopt;
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    const std::string dateTime = tagText(exif, "Exif.Photo.DateTimeOriginal");
    if (dateTime.empty())
        return std::nullopt;
    return timeOf(dateTime, tagText(exif, "Exif.Photo.SubSecTimeOriginal"),
                  tagText(exif, "Exif.Photo.OffsetTimeOriginal"));
}

bool quietExiv2()
{
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    return true;
}

} // namespace

namespace {

std::optional<std::int64_t> exifTakenTimeOf(int directoryFd, const std::string& path, const struct stat& status)
{
    static const bool quiet = quietExiv2();
    (void)quiet;
    // Only a regular file is opened: a device or a pipe is never read for a date.
    if (!S_ISREG(status.st_mode))
        return std::nullopt;
    const FileDescriptor file(
        ::openat(directoryFd, path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.valid())
        return std::nullopt;
    // Exiv2 reports damaged and truncated files by throwing; none of it leaves here.
    try {
        const std::vector<Exiv2::byte> head = headOf(file.get(), FirstRead);
        if (head.empty())
            return std::nullopt;
        try {
            if (std::optional<std::int64_t> taken = takenTimeIn(head))
                return taken;
            if (Exiv2::ImageFactory::getType(head.data(), static_cast<long>(head.size())) == Exiv2::ImageType::jpeg)
                return std::nullopt;
        } catch (const std::exception&) {
        }
        if (head.size() < FirstRead)
            return std::nullopt;
        return takenTimeIn(headOf(file.get(), LongerRead));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<std::int64_t> exifTakenTime(int directoryFd, QByteArrayView name)
{
    const std::string path(name.data(), static_cast<std::size_t>(name.size()));
    struct stat status {};
    if (::fstatat(directoryFd, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return exifTakenTimeOf(directoryFd, path, status);
}

std::int64_t takenTimeOrModified(int directoryFd, QByteArrayView name)
{
    const std::string path(name.data(), static_cast<std::size_t>(name.size()));
    struct stat status {};
    if (::fstatat(directoryFd, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::numeric_limits<std::int64_t>::max();
    if (const std::optional<std::int64_t> taken = exifTakenTimeOf(directoryFd, path, status))
        return *taken;
    return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
}

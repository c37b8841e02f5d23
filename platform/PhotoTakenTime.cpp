// The date a photo was taken, read from its first bytes with Exiv2: what every system shares.
#include "platform/PhotoTakenTimeReading.h"

#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <string_view>

// Exiv2 0.27 still hands images out in std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

namespace {

// Where JPEG and the common RAW formats keep their EXIF: a JPEG's APP1 segment is at most
// 64 KB and comes first; a TIFF-based RAW may point further, and is read again at more.
constexpr std::size_t FirstRead = std::size_t{64} * 1024;
constexpr std::size_t LongerRead = std::size_t{4} * 1024 * 1024;

std::string tagText(const Exiv2::ExifData& exif, const char* key)
{
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    return found == exif.end() ? std::string() : found->toString();
}

// The number the `count` ASCII digits at `at` write, or -1.
int digitsAt(std::string_view text, std::size_t at, std::size_t count)
{
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(int year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return std::int64_t(era) * 146097 + dayOfEra - 719468;
}

} // namespace

std::optional<std::int64_t> exifTimeOf(std::string_view dateTime, std::string_view subSeconds, std::string_view offset)
{
    const int year = digitsAt(dateTime, 0, 4);
    const int month = digitsAt(dateTime, 5, 2);
    const int day = digitsAt(dateTime, 8, 2);
    const int hour = digitsAt(dateTime, 11, 2);
    const int minute = digitsAt(dateTime, 14, 2);
    const int second = digitsAt(dateTime, 17, 2);
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59
        || second < 0 || second > 60)
        return std::nullopt;
    std::int64_t seconds = 0;
    const int offsetHours = digitsAt(offset, 1, 2);
    const int offsetMinutes = digitsAt(offset, 4, 2);
    if (offset.size() >= 6 && (offset[0] == '+' || offset[0] == '-') && offset[3] == ':' && offsetHours >= 0
        && offsetMinutes >= 0) {
        const std::int64_t ahead = (std::int64_t{offsetHours} * 3600 + std::int64_t{offsetMinutes} * 60)
                                   * (offset[0] == '-' ? -1 : 1);
        seconds = daysFromCivil(year, month, day) * 86400 + std::int64_t{hour} * 3600 + std::int64_t{minute} * 60
                  + second - ahead;
    } else {
        // As the camera's clock showed it: the local time of this machine.
        std::tm wall{};
        wall.tm_year = year - 1900;
        wall.tm_mon = month - 1;
        wall.tm_mday = day;
        wall.tm_hour = hour;
        wall.tm_min = minute;
        wall.tm_sec = second;
        wall.tm_isdst = -1;
        const std::time_t local = std::mktime(&wall);
        if (local == std::time_t(-1))
            return std::nullopt;
        seconds = static_cast<std::int64_t>(local);
    }
    std::int64_t fraction = 0;
    std::int64_t scale = 100'000'000;
    for (const char digit : subSeconds) {
        if (digit < '0' || digit > '9' || scale == 0)
            break;
        fraction += (digit - '0') * scale;
        scale /= 10;
    }
    // Nanoseconds since 1970 reach to the year 2262: a date past that (or a clock the machine
    // cannot place) is no date taken, and the file's own time stands in for it.
    constexpr std::int64_t latest = std::numeric_limits<std::int64_t>::max() / 1'000'000'000 - 1;
    if (seconds > latest || seconds < -latest)
        return std::nullopt;
    return seconds * 1'000'000'000 + fraction;
}

namespace {

struct Found {
    std::optional<std::int64_t> taken;
    bool needsMore = false; // what holds the date may lie past the bytes read
};

Found dateIn(const Exiv2::ExifData& exif)
{
    const std::string dateTime = tagText(exif, "Exif.Photo.DateTimeOriginal");
    if (dateTime.empty())
        return {};
    return {exifTimeOf(dateTime, tagText(exif, "Exif.Photo.SubSecTimeOriginal"),
                   tagText(exif, "Exif.Photo.OffsetTimeOriginal")),
            false};
}

// A JPEG's EXIF is its APP1 segment before the picture: only that segment is decoded, not
// the rest of what the file holds.
Found takenTimeInJpeg(const Exiv2::byte* data, std::size_t size)
{
    std::size_t at = 2;
    while (at + 4 <= size) {
        if (data[at] != 0xFF)
            return {};
        const Exiv2::byte marker = data[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return {}; // the picture begins: no EXIF before it
        const std::size_t length = std::size_t(data[at + 2]) << 8 | data[at + 3];
        if (length < 2)
            return {};
        if (marker == 0xE1 && length >= 8 && at + 10 <= size && std::memcmp(data + at + 4, "Exif\0\0", 6) == 0) {
            if (at + 2 + length > size)
                return {std::nullopt, true};
            Exiv2::ExifData exif;
            Exiv2::ExifParser::decode(exif, data + at + 10, static_cast<std::uint32_t>(length - 8));
            return dateIn(exif);
        }
        at += 2 + length;
    }
    return {std::nullopt, true};
}

Found takenTimeIn(const std::vector<Exiv2::byte>& head)
{
    const Exiv2::byte* data = head.data();
    const std::size_t size = head.size();
    if (size >= 4 && data[0] == 0xFF && data[1] == 0xD8)
        return takenTimeInJpeg(data, size);
    Exiv2::ExifData exif;
    // The common RAW formats (CR2, NEF, ARW, DNG, PEF, ...) are TIFF files themselves.
    if (size >= 8 && (std::memcmp(data, "II*\0", 4) == 0 || std::memcmp(data, "MM\0*", 4) == 0)) {
        Exiv2::ExifParser::decode(exif, data, static_cast<std::uint32_t>(size));
        Found found = dateIn(exif);
        found.needsMore = !found.taken;
        return found;
    }
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(data, static_cast<long>(size));
    if (image.get() == nullptr)
        return {};
    image->readMetadata();
    Found found = dateIn(image->exifData());
    found.needsMore = !found.taken;
    return found;
}

bool quietExiv2()
{
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    return true;
}

} // namespace

std::optional<std::int64_t> takenTimeInPhoto(std::uint64_t fileSize, const PhotoHeadReader& readHead)
{
    static const bool quiet = quietExiv2();
    (void)quiet;
    // Exiv2 reports damaged and truncated files by throwing; none of it leaves here.
    Found found;
    try {
        // Kept for the next photo: no allocation and no clearing per photo.
        static thread_local std::vector<Exiv2::byte> firstBytes;
        readHead(FirstRead, firstBytes);
        found = takenTimeIn(firstBytes);
    } catch (const std::exception&) {
        found.needsMore = true;
    }
    if (found.taken || !found.needsMore || fileSize <= FirstRead)
        return found.taken;
    try {
        std::vector<Exiv2::byte> moreBytes;
        readHead(LongerRead, moreBytes);
        return takenTimeIn(moreBytes).taken;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

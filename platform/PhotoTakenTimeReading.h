#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

// Fills `head` with the first `size` bytes of the photo (fewer when it is shorter).
using PhotoHeadReader = std::function<void(std::size_t size, std::vector<unsigned char>& head)>;

// When the photo of `fileSize` bytes that `readHead` reads was taken, as exifTakenTime()
// gives it: its first 64 KB are read, and up to 4 MB where what holds the date may lie
// further (a TIFF-based RAW).
std::optional<std::int64_t> takenTimeInPhoto(std::uint64_t fileSize, const PhotoHeadReader& readHead);
// The moment, in nanoseconds since 1970, that EXIF's date and time ("2024:05:01 13:45:07"),
// sub-seconds ("123") and offset ("+02:00", or empty: the camera's clock as this machine's
// local time) write; none for a date that is not one or lies past what the count holds.
// Read by hand: a date parser made for every format would cost more than reading the file.
std::optional<std::int64_t> exifTimeOf(std::string_view dateTime, std::string_view subSeconds,
                                       std::string_view offset);

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Fills `head` with the first `size` bytes of the photo (fewer when it is shorter).
using PhotoHeadReader = std::function<void(std::size_t size, std::vector<unsigned char>& head)>;

// When the photo of `fileSize` bytes that `readHead` reads was taken, as exifTakenTime()
// gives it: its first 64 KB are read, and up to 4 MB where what holds the date may lie
// further (a TIFF-based RAW).
std::optional<std::int64_t> takenTimeInPhoto(std::uint64_t fileSize, const PhotoHeadReader& readHead);

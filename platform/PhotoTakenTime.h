#pragma once

#include "platform/Folder.h"

#include <QByteArrayView>
#include <cstdint>
#include <optional>

// When a photo was taken, in nanoseconds since 1970 UTC: the EXIF DateTimeOriginal of the
// entry `name` in the open folder `folder`, with its SubSecTimeOriginal and
// OffsetTimeOriginal where present (a time without an offset is read as local time, as the
// camera's clock showed it). Empty when the entry holds no such date or is no regular file.
std::optional<std::int64_t> exifTakenTime(const Folder& folder, QByteArrayView name);
// The same, falling back to the entry's own modification time; an entry that cannot even be
// looked at comes after every other.
std::int64_t takenTimeOrModified(const Folder& folder, QByteArrayView name);

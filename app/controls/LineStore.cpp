#include "LineStore.h"

#include "Utf8Text.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>

char* LineStore::reserveBytes(std::size_t length, Place& place)
{
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < length) {
        // A line longer than a block gets a block of its own.
        const std::size_t capacity = std::max(BlockBytes, length);
        blocks_.push_back({std::make_unique_for_overwrite<char[]>(capacity), capacity, 0});
    }
    Block& block = blocks_.back();
    place.block = static_cast<std::uint32_t>(blocks_.size() - 1);
    place.offset = static_cast<std::uint32_t>(block.used);
    place.length = static_cast<std::uint32_t>(length);
    block.used += length;
    return block.bytes.get() + place.offset;
}

void LineStore::append(QStringView line)
{
    if (count_ % PlacesPerBlock == 0)
        places_.push_back(std::make_unique_for_overwrite<Place[]>(PlacesPerBlock));
    Place& place = places_.back()[count_ % PlacesPerBlock];
    const char16_t* units = line.utf16();
    const bool ascii = std::all_of(units, units + line.size(), [](char16_t unit) { return unit < 0x80; });
    if (ascii) {
        char* out = reserveBytes(static_cast<std::size_t>(line.size()), place);
        for (qsizetype i = 0; i < line.size(); ++i)
            out[i] = static_cast<char>(units[i]);
    } else {
        const QByteArray encoded = line.toUtf8();
        std::memcpy(reserveBytes(static_cast<std::size_t>(encoded.size()), place), encoded.constData(),
                    static_cast<std::size_t>(encoded.size()));
    }
    ++count_;
}

void LineStore::clear()
{
    std::vector<Block>().swap(blocks_);
    std::vector<std::unique_ptr<Place[]>>().swap(places_);
    count_ = 0;
}

QString LineStore::at(int index) const
{
    const Place& place = places_[static_cast<std::size_t>(index / PlacesPerBlock)][index % PlacesPerBlock];
    return utf8Text(
        QByteArrayView(blocks_[place.block].bytes.get() + place.offset, static_cast<qsizetype>(place.length)));
}

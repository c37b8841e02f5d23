/*
 * Stores lines in the order they were appended, either as UTF-8 bytes packed into blocks or as
 * references to a source that supplies the text when asked. Runs of one kind are gathered into
 * stretches, which turn a line's index in the list into an index among the stored texts or within
 * the source. Lookup finds the stretch by binary search and then reads from one or the other.
 */
#include "app/controls/LineStore.h"

#include "platform/Utf8Text.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <iterator>

// Growing the vector moves only the owning pointers, so bytes already handed out stay where they
// are. Only the last block is tried; room left in earlier ones stays unused.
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

// The place returned is uninitialised until the caller passes it to reserveBytes.
LineStore::Place& LineStore::nextTextPlace()
{
    if (stretches_.empty() || stretches_.back().source)
        stretches_.push_back({count_, 0, nullptr, static_cast<std::size_t>(textCount_)});
    ++stretches_.back().length;
    if (textCount_ % PlacesPerBlock == 0)
        places_.push_back(std::make_unique_for_overwrite<Place[]>(PlacesPerBlock));
    Place& place = places_.back()[textCount_ % PlacesPerBlock];
    ++textCount_;
    ++count_;
    return place;
}

void LineStore::append(QStringView line)
{
    Place& place = nextTextPlace();
    const char16_t* units = line.utf16();
    // ASCII units are the same single bytes in UTF-8, so they are copied directly without a
    // temporary array.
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
}

void LineStore::appendUtf8(QByteArrayView line)
{
    Place& place = nextTextPlace();
    const auto length = static_cast<std::size_t>(line.size());
    char* out = reserveBytes(length, place);
    if (length > 0)
        std::memcpy(out, line.data(), length);
}

void LineStore::appendDrawn(const std::shared_ptr<const LineSource>& source, std::size_t index)
{
    // A stretch goes on only with the same source and the next index: 10, 11 and 12 share one,
    // while 20 after them starts another.
    if (stretches_.empty() || stretches_.back().source != source
        || stretches_.back().first + static_cast<std::size_t>(stretches_.back().length) != index)
        stretches_.push_back({count_, 0, source, index});
    ++stretches_.back().length;
    ++count_;
}

void LineStore::clear()
{
    // Swapping with an empty vector also gives back the vector's own capacity, which clear() would
    // keep.
    std::vector<Block>().swap(blocks_);
    std::vector<std::unique_ptr<Place[]>>().swap(places_);
    std::vector<Stretch>().swap(stretches_);
    textCount_ = 0;
    count_ = 0;
}

QString LineStore::at(int index) const
{
    const auto after = std::upper_bound(stretches_.begin(), stretches_.end(), index,
                                        [](int line, const Stretch& stretch) { return line < stretch.firstLine; });
    const Stretch& stretch = *std::prev(after);
    const std::size_t within = stretch.first + static_cast<std::size_t>(index - stretch.firstLine);
    return stretch.source ? stretch.source->line(within) : textAt(static_cast<int>(within));
}

// The index counts stored texts only, not lines of the list.
QString LineStore::textAt(int index) const
{
    const Place& place = places_[static_cast<std::size_t>(index / PlacesPerBlock)][index % PlacesPerBlock];
    return utf8Text(
        QByteArrayView(blocks_[place.block].bytes.get() + place.offset, static_cast<qsizetype>(place.length)));
}

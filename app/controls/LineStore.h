#pragma once

#include "app/runs/LineSource.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <vector>

// The lines of a list. Text lines are kept as UTF-8 in blocks of a fixed size, with their
// places in index blocks of a fixed size: an append never moves what is already stored,
// however many lines there are, and a line costs its bytes and twelve more. Drawn lines cost
// nothing each: a stretch of them is one entry that names its source.
class LineStore {
public:
    void append(QStringView line);
    // A line given as its text's UTF-8.
    void appendUtf8(QByteArrayView line);
    // A line that reads source->line(index) whenever it is asked for.
    void appendDrawn(const std::shared_ptr<const LineSource>& source, std::size_t index);
    void clear();
    int count() const { return count_; }
    QString at(int index) const;

private:
    struct Place {
        std::uint32_t block = 0;
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t capacity = 0;
        std::size_t used = 0;
    };
    // Consecutive lines of one kind: text lines from `first` on (indexes into the places), or
    // lines drawn from `source` from its line `first` on.
    struct Stretch {
        int firstLine = 0;
        int length = 0;
        std::shared_ptr<const LineSource> source;
        std::size_t first = 0;
    };
    static constexpr std::size_t BlockBytes = std::size_t(1) << 20;
    static constexpr int PlacesPerBlock = 1 << 16;

    Place& nextTextPlace();
    char* reserveBytes(std::size_t length, Place& place);
    QString textAt(int textIndex) const;

    std::vector<Block> blocks_;
    std::vector<std::unique_ptr<Place[]>> places_;
    std::vector<Stretch> stretches_;
    int textCount_ = 0;
    int count_ = 0;
};

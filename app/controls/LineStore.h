#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <vector>

// The lines of a list, as UTF-8 in blocks of a fixed size, with their places in index blocks
// of a fixed size: an append never moves what is already stored, however many lines there
// are, and a line costs its bytes and twelve more.
class LineStore {
public:
    void append(QStringView line);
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
    static constexpr std::size_t BlockBytes = std::size_t(1) << 20;
    static constexpr int PlacesPerBlock = 1 << 16;

    char* reserveBytes(std::size_t length, Place& place);

    std::vector<Block> blocks_;
    std::vector<std::unique_ptr<Place[]>> places_;
    int count_ = 0;
};

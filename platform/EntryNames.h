#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <iterator>
#include <vector>

// The two names every directory lists that are no entries of its own.
inline bool isDotOrDotDot(QByteArrayView name)
{
    return name == "." || name == "..";
}

// Entry names, in order, held in one buffer: no object per name, and freeing them all is
// freeing two blocks. Each name is kept NUL-terminated, so it can go straight to a system
// call.
class EntryNames {
public:
    struct Span {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = QByteArrayView;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = QByteArrayView;

        const_iterator() = default;
        const_iterator(const EntryNames* names, std::size_t index) : names_(names), index_(index) {}
        QByteArrayView operator*() const { return (*names_)[index_]; }
        const_iterator& operator++()
        {
            ++index_;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            ++index_;
            return old;
        }
        const_iterator& operator--()
        {
            --index_;
            return *this;
        }
        const_iterator& operator+=(difference_type n)
        {
            index_ += static_cast<std::size_t>(n);
            return *this;
        }
        const_iterator operator+(difference_type n) const { return {names_, index_ + static_cast<std::size_t>(n)}; }
        difference_type operator-(const const_iterator& other) const
        {
            return static_cast<difference_type>(index_) - static_cast<difference_type>(other.index_);
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }

    private:
        const EntryNames* names_ = nullptr;
        std::size_t index_ = 0;
    };

    // A name's place among runs of names: the run's number and the name's index in the run
    // (below 1 << PlaceIndexBits) in one word.
    static constexpr int PlaceIndexBits = 12;
    static constexpr std::uint32_t place(std::uint32_t run, std::uint32_t index)
    {
        return run << PlaceIndexBits | index;
    }
    static constexpr std::uint32_t runOf(std::uint32_t place) { return place >> PlaceIndexBits; }
    static constexpr std::uint32_t indexOf(std::uint32_t place)
    {
        return place & ((std::uint32_t(1) << PlaceIndexBits) - 1);
    }

    EntryNames() = default;
    EntryNames(std::vector<char> bytes, std::vector<Span> order, std::vector<std::uint64_t> inodes = {})
        : bytes_(std::move(bytes)), order_(std::move(order)), inodes_(std::move(inodes))
    {
    }

    std::size_t size() const { return order_.size(); }
    // The bytes of all names together, without their NULs.
    std::size_t byteCount() const { return bytes_.size() - order_.size(); }
    bool empty() const { return order_.empty(); }
    QByteArrayView operator[](std::size_t index) const
    {
        const Span span = order_[index];
        return QByteArrayView(bytes_.data() + span.offset, span.length);
    }
    // The name as a QByteArray that borrows this buffer (no copy): valid while this lives.
    QByteArray borrowed(std::size_t index) const
    {
        const Span span = order_[index];
        return QByteArray::fromRawData(bytes_.data() + span.offset, span.length);
    }
    // The inode number the directory read gave for the name, where it was asked for.
    bool hasInodes() const { return !inodes_.empty() || order_.empty(); }
    std::uint64_t inode(std::size_t index) const { return inodes_[index]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // Puts the names at `positions` (each once) in that order, with their inodes; the bytes
    // stay where they are, so that the names are never held twice over.
    void reorder(const std::vector<std::uint32_t>& positions);

private:
    std::vector<char> bytes_;
    std::vector<Span> order_;
    std::vector<std::uint64_t> inodes_; // in order, or none
};

#include "platform/DirectoryListing.h"

#include "platform/DirectoryHandle.h"
#include "platform/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <unistd.h>

namespace {

QString upcasedName(const QByteArray& name)
{
    QString key = QString::fromUtf8(name);
    ntfsUpcaseInPlace(key);
    return key;
}

enum class ReadResult { Entries, End, Failed };

// Keeps the name when it matches. A name of ASCII bytes (most names) is matched and kept
// straight from its bytes, without its key.
void keepIfMatching(const ExtensionPattern& pattern, NtfsNameSorter& found, QByteArrayView name, std::uint64_t inode)
{
    if (isAsciiBytes(name)) {
        if (const std::optional<bool> matches = pattern.matchesAsciiName(name)) {
            if (*matches)
                found.keepAscii(name, inode);
            return;
        }
    }
    if (pattern.matchesUpcased(found.stage(name)))
        found.keepStaged(inode);
}

// Reads up to `limit` entries (every entry counts, matching or not), keeping the matching ones.
ReadResult readMatching(DIR* dir, const ExtensionPattern& pattern, NtfsNameSorter& found, int limit)
{
    for (int read = 0; read < limit; ++read) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry)
            return errno != 0 ? ReadResult::Failed : ReadResult::End;
        if (isDotOrDotDot(entry->d_name))
            continue;
        keepIfMatching(pattern, found, QByteArrayView(entry->d_name), entry->d_ino);
    }
    return ReadResult::Entries;
}

// The whole directory at once, straight from the kernel into one large buffer: a few system
// calls in all, and no copy of an entry but the matching names'.
ReadResult readEveryMatching(int directoryFd, const ExtensionPattern& pattern, NtfsNameSorter& found)
{
    // Its own descriptor, so that the read starts at the first entry whoever read before.
    const FileDescriptor directory(::openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.valid())
        return ReadResult::Failed;
    constexpr std::size_t BufferBytes = 64 * 1024;
    const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(BufferBytes);
    for (;;) {
        const ssize_t got = ::getdents64(directory.get(), buffer.get(), BufferBytes);
        if (got == 0)
            return ReadResult::End;
        if (got < 0)
            // A directory removed while it is read ends there, as readdir() has it.
            return errno == ENOENT ? ReadResult::End : ReadResult::Failed;
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer.get() + at);
            const std::size_t nameRoom = entry->d_reclen - offsetof(dirent64, d_name);
            const QByteArrayView name(entry->d_name, static_cast<qsizetype>(::strnlen(entry->d_name, nameRoom)));
            at += entry->d_reclen;
            if (!isDotOrDotDot(name))
                keepIfMatching(pattern, found, name, entry->d_ino);
        }
    }
}

} // namespace

void DirectoryStreamCloser::operator()(DIR* dir) const
{
    ::closedir(dir);
}

DirectoryStream openDirectoryStream(int directoryFd)
{
    const int fd = ::openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    DirectoryStream dir(::fdopendir(fd));
    if (!dir)
        ::close(fd);
    return dir;
}

EntryNames listMatchingEntries(int directoryFd, const QString& extension, std::size_t expectedCount, bool withInodes)
{
    return listMatchingEntries(directoryFd, extension, expectedCount, withInodes, [] {});
}

EntryNames listMatchingEntries(int directoryFd, const QString& extension, std::size_t expectedCount, bool withInodes,
                               const std::function<void()>& onceRead)
{
    const ExtensionPattern pattern(extension);
    NtfsNameSorter found;
    if (withInodes)
        found.keepInodes();
    found.reserve(expectedCount);
    if (readEveryMatching(directoryFd, pattern, found) == ReadResult::Failed)
        return {};
    onceRead();
    return found.takeSorted();
}

EntryNames listMatchingEntries(const QString& folder, const QString& extension)
{
    const DirectoryHandle handle = DirectoryHandle::open(folder);
    if (!handle.isOpen())
        return {};
    return listMatchingEntries(handle.fd(), extension);
}

MatchingEntryListing::MatchingEntryListing(const QString& folder, const QString& extension) : pattern_(extension)
{
    const DirectoryHandle handle = DirectoryHandle::open(folder);
    if (handle.isOpen())
        dir_ = openDirectoryStream(handle.fd());
}

MatchingEntryListing::MatchingEntryListing(int directoryFd, const QString& extension)
    : dir_(openDirectoryStream(directoryFd)), pattern_(extension)
{
}

MatchingEntryListing::~MatchingEntryListing() = default;

std::size_t MatchingEntryListing::namesRead() const
{
    std::size_t names = 0;
    for (const EntryNames& run : runs_)
        names += run.size();
    return names;
}

bool MatchingEntryListing::readRun()
{
    if (!dir_)
        return false;
    const ReadResult result = readMatching(dir_.get(), pattern_, sorter_, EntriesPerRun);
    if (result == ReadResult::Failed) {
        // As for a folder read at once: one that cannot be read to its end lists nothing.
        dir_.reset();
        sorter_.takeSorted();
        runs_.clear();
        return false;
    }
    if (sorter_.size() > 0)
        runs_.push_back(sorter_.takeSorted());
    if (result == ReadResult::End) {
        dir_.reset();
        return false;
    }
    return true;
}

bool MatchingEntryListing::readToEnd()
{
    if (merging_)
        return handedOutLast_ || !cursors_.empty();
    while (readRun()) {}
    return !runs_.empty();
}

bool MatchingEntryListing::setKey(Cursor& cursor)
{
    const EntryNames& run = runs_[cursor.run];
    if (cursor.index >= run.size()) {
        runs_[cursor.run] = EntryNames(); // a finished run lets go of its names
        return false;
    }
    // One run (a folder of up to EntriesPerRun entries) is in order as it stands: its names
    // are never compared, so they need no key.
    cursor.key.clear();
    if (runs_.size() > 1)
        appendNtfsKey(run[cursor.index], cursor.key);
    return true;
}

// Same order as NtfsNameSorter: upcased units, a name before the longer names it begins,
// then raw bytes.
bool MatchingEntryListing::cursorLess(const Cursor& a, const Cursor& b) const
{
    const int byKey =
        std::u16string_view(a.key.data(), a.key.size()).compare(std::u16string_view(b.key.data(), b.key.size()));
    if (byKey != 0)
        return byKey < 0;
    return runs_[a.run][a.index] < runs_[b.run][b.index];
}

void MatchingEntryListing::startMerge()
{
    merging_ = true;
    dir_.reset();
    for (std::size_t run = 0; run < runs_.size(); ++run) {
        Cursor cursor;
        cursor.run = run;
        if (setKey(cursor))
            cursors_.push_back(std::move(cursor));
    }
    std::make_heap(cursors_.begin(), cursors_.end(),
                   [this](const Cursor& a, const Cursor& b) { return cursorLess(b, a); });
}

bool MatchingEntryListing::next(QByteArrayView& name)
{
    const auto greater = [this](const Cursor& a, const Cursor& b) { return cursorLess(b, a); };
    if (!merging_)
        startMerge();
    else if (handedOutLast_) {
        // Move past the name handed out last time, now that the caller is done with it.
        std::pop_heap(cursors_.begin(), cursors_.end(), greater);
        Cursor& advanced = cursors_.back();
        ++advanced.index;
        if (setKey(advanced))
            std::push_heap(cursors_.begin(), cursors_.end(), greater);
        else
            cursors_.pop_back();
    }
    handedOutLast_ = !cursors_.empty();
    if (!handedOutLast_)
        return false;
    const Cursor& smallest = cursors_.front();
    name = runs_[smallest.run][smallest.index];
    return true;
}

bool nameMatchesExtension(const QByteArray& name, const QString& extension)
{
    return ExtensionPattern(extension).matchesUpcased(upcasedName(name));
}

// Names that differ only in case, or only in bytes that do not decode, can both exist here
// (never on NTFS); their raw bytes keep the order deterministic.
bool ntfsNameLess(const QByteArray& a, const QByteArray& b)
{
    if (const int byUpcased = QStringView(upcasedName(a)).compare(QStringView(upcasedName(b))); byUpcased != 0)
        return byUpcased < 0;
    return a < b;
}

QByteArray fileSystemName(const QString& name)
{
    return name.toUtf8();
}

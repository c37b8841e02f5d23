#include "platform/UndoRecordFile.h"

#include "platform/ProgramFolders.h"
#include "platform/RenameJournal.h"
#include "platform/posix/FileDescriptor.h"

#include <QCryptographicHash>
#include <QFile>
#include <QIODevice>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
// Header-only: the checksum's few functions are compiled in here.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace {

constexpr quint32 Magic = 0x31555856; // "VXU1"
// Version 2 is version 1 checksummed with BLAKE2b-256, which hashes about 2.5 times as fast as
// SHA-256, and with each entry's identity led by a byte that says whether it is only an inode
// on the folder's device (what a run that knows its entries as collected keeps: 9 bytes, not
// 36): a record of 100,000 renamed photos takes 4.7 MB instead of 7.4. Version 3 is version 2
// checksummed with XXH3-128: the checksum finds a torn or damaged file, which takes no
// cryptographic hash (anyone who can write the file can write its checksum too), and hashing
// 48 MB, a record of a million entries, takes 3 ms instead of 73. Versions 1 and 2 are still read.
constexpr quint32 FormatVersion = 3;
constexpr quint32 Blake2Version = 2;
constexpr quint32 Sha256Version = 1;
constexpr qint64 LongestFile = qint64(1) << 30;
constexpr qsizetype LongestName = 255;
constexpr qsizetype LongestChecksum = 32;

bool isKnownVersion(quint32 version)
{
    return version == FormatVersion || version == Blake2Version || version == Sha256Version;
}

// The checksum a record of its version ends with, kept as its bytes come.
class RecordChecksum {
public:
    explicit RecordChecksum(quint32 version) : version_(version)
    {
        if (version_ == FormatVersion) {
            xxh3_.reset(XXH3_createState());
            XXH3_128bits_reset(xxh3_.get());
        } else
            hash_.emplace(version_ == Sha256Version ? QCryptographicHash::Sha256 : QCryptographicHash::Blake2b_256);
    }
    static qsizetype sizeOf(quint32 version) { return version == FormatVersion ? 16 : 32; }
    void addData(QByteArrayView bytes)
    {
        if (hash_)
            hash_->addData(bytes);
        else
            XXH3_128bits_update(xxh3_.get(), bytes.data(), std::size_t(bytes.size()));
    }
    QByteArray result() const
    {
        if (hash_)
            return hash_->result();
        XXH128_canonical_t canonical;
        XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(xxh3_.get()));
        return QByteArray(reinterpret_cast<const char*>(canonical.digest), sizeof canonical.digest);
    }

private:
    struct StateFree {
        void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
    };
    quint32 version_;
    std::optional<QCryptographicHash> hash_;
    std::unique_ptr<XXH3_state_t, StateFree> xxh3_; // its state wants 64-byte alignment: kept apart
};

// Every field of an identity, in the order the file keeps them: written and read by the same
// list, so that a field the identity gains is one line here.
template <typename Identity, typename Field> void forEachIdentityField(Identity& identity, Field&& field)
{
    field(identity.device);
    field(identity.inode);
    field(identity.bornSeconds);
    field(identity.bornNanoseconds);
    field(identity.fingerprint);
}

// The identity's fields as the file lays them out (their number and sizes), kept in the
// header: a record written with other fields is told apart from a damaged one.
quint32 identityLayout()
{
    EntryIdentity identity;
    quint32 layout = 0;
    forEachIdentityField(identity, [&layout](auto value) { layout = layout * 31 + quint32(sizeof(value)); });
    return layout;
}

// How an entry's identity is written from version 2 on.
enum : quint8 { InodeOnFoldersDevice = 0, WholeIdentity = 1 };

bool isInodeOnDevice(const EntryIdentity& identity, quint64 device)
{
    EntryIdentity inodeOnly;
    inodeOnly.device = device;
    inodeOnly.inode = identity.inode;
    return identity == inodeOnly;
}

bool isPlainName(QByteArrayView name)
{
    return !name.isEmpty() && name.size() <= LongestName && name != "." && name != ".."
           && std::memchr(name.data(), '/', size_t(name.size())) == nullptr
           && std::memchr(name.data(), '\0', size_t(name.size())) == nullptr;
}

// A file by its inode and the time its contents were written (which a rename keeps): a
// new file given a freed inode number is written at another moment.
UndoFile fileOf(const struct stat& info)
{
    const UndoFile file = (quint64(info.st_ino) * 1000003u) ^ (quint64(info.st_mtim.tv_sec) * 1000000007u)
                          ^ quint64(info.st_mtim.tv_nsec);
    return file == 0 ? 1 : file;
}

// The record file at `path`, 0 when there is none.
UndoFile fileAt(const QByteArray& path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 ? fileOf(info) : 0;
}

QByteArray folderOf(const QByteArray& path)
{
    return path.left(path.lastIndexOf('/'));
}

void syncFolder(const QByteArray& path)
{
    const FileDescriptor folder(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid())
        ::fsync(folder.get());
}

// Writes the record's fields as QDataStream reads them back (big-endian; a byte array as its
// length and its bytes) to the file, a chunk at a time, keeping the checksum of all of them.
class RecordWriter {
    static constexpr std::size_t ChunkBytes = std::size_t(1) << 18;

public:
    RecordWriter(int fd, const std::function<void()>& betweenChunks)
        : fd_(fd), betweenChunks_(betweenChunks), buffer_(ChunkBytes + 2 * (LongestName + 64))
    {
    }
    template <typename Number> void put(Number value)
    {
        char raw[sizeof(Number)];
        qToBigEndian(value, raw);
        append(raw, sizeof(Number));
        flushWhenFull();
    }
    void put(bool value) { put(quint8(value ? 1 : 0)); }
    void put(QByteArrayView bytes)
    {
        put(quint32(bytes.size()));
        append(bytes.data(), std::size_t(bytes.size()));
        flushWhenFull();
    }
    void identity(const EntryIdentity& identity)
    {
        forEachIdentityField(identity, [this](auto value) { put(value); });
    }
    // Flushes what is left and adds the checksum; false when anything failed to be written.
    bool finish()
    {
        flush();
        return ok_ && writeAll(fd_, hash_.result());
    }

private:
    // A record holds millions of small fields: they are copied into one buffer, which is
    // hashed and written a chunk at a time.
    void append(const char* data, std::size_t size)
    {
        if (size == 0) // an empty field may come without bytes, and memcpy takes none from null
            return;
        if (size > buffer_.size() - used_) {
            flush();
            if (size > buffer_.size()) {
                writeOut(data, size);
                return;
            }
        }
        std::memcpy(buffer_.data() + used_, data, size);
        used_ += size;
    }
    void flushWhenFull()
    {
        if (used_ < ChunkBytes)
            return;
        flush();
        if (betweenChunks_)
            betweenChunks_();
    }
    void flush()
    {
        writeOut(buffer_.data(), used_);
        used_ = 0;
    }
    void writeOut(const char* data, std::size_t size)
    {
        const auto length = qsizetype(size);
        hash_.addData(QByteArrayView(data, length));
        ok_ = ok_ && writeAll(fd_, QByteArray::fromRawData(data, length));
    }
    int fd_;
    const std::function<void()>& betweenChunks_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    RecordChecksum hash_{FormatVersion};
    bool ok_ = true;
};

bool writeRecord(int fd, const SavedUndoFolder& folder, std::size_t count,
                 const std::function<void(std::size_t, SavedUndoEntry&)>& entryAt,
                 const std::function<void()>& betweenChunks)
{
    RecordWriter out(fd, betweenChunks);
    out.put(Magic);
    out.put(FormatVersion);
    out.put(identityLayout());
    out.put(QByteArrayView(folder.folderPath));
    out.identity(folder.folder);
    out.put(folder.movedTogether);
    out.put(folder.cutoff.has_value());
    const CreationCutoff cutoff = folder.cutoff.value_or(CreationCutoff());
    out.put(cutoff.seconds);
    out.put(cutoff.nanoseconds);
    out.put(quint64(count));
    SavedUndoEntry entry;
    for (std::size_t i = 0; i < count; ++i) {
        entryAt(i, entry);
        out.put(QByteArrayView(entry.oldName));
        out.put(QByteArrayView(entry.newName));
        if (isInodeOnDevice(entry.identity, folder.folder.device)) {
            out.put(quint8(InodeOnFoldersDevice));
            out.put(entry.identity.inode);
        } else {
            out.put(quint8(WholeIdentity));
            out.identity(entry.identity);
        }
    }
    return out.finish();
}

} // namespace

namespace {

// Reads a record file front to back from its start a chunk at a time (a record of a million
// entries is about fifty megabytes, none of which need be held at once), whatever the
// descriptor's position, keeping the checksum of every byte before the checksum itself,
// which checksumHolds() compares with it. `betweenChunks`, where given, runs after each chunk:
// a quarter megabyte, as the writer's, parsed and hashed in well under a millisecond.
class RecordReader {
    static constexpr qsizetype ChunkBytes = qsizetype(1) << 18;

public:
    RecordReader(int fd, qint64 fileSize, quint32 version, const std::function<void()>& betweenChunks)
        : fd_(fd),
          checksumSize_(RecordChecksum::sizeOf(version)),
          bodySize_(fileSize - checksumSize_),
          hash_(version),
          betweenChunks_(betweenChunks)
    {
        chunk_.reserve(ChunkBytes);
    }
    qint64 bodySize() const { return bodySize_; }
    qint64 position() const { return consumed_ - (chunk_.size() - at_); }
    // False once anything asked for was not there: the file is shorter than it said.
    bool ok() const { return ok_; }

    template <typename Number> Number get()
    {
        char raw[sizeof(Number)] = {};
        take(raw, sizeof(Number));
        return qFromBigEndian<Number>(raw);
    }
    bool take(char* out, qsizetype size)
    {
        if (!ok_ || size > bodySize_ - position()) {
            ok_ = false;
            return false;
        }
        while (size > 0) {
            if (at_ == chunk_.size() && !refill())
                return false;
            const qsizetype part = std::min(size, chunk_.size() - at_);
            std::memcpy(out, chunk_.constData() + at_, size_t(part));
            at_ += part;
            out += part;
            size -= part;
        }
        return true;
    }
    // Reads whatever of the body is left, for its checksum.
    void skipRest()
    {
        at_ = chunk_.size();
        while (ok_ && consumed_ < bodySize_)
            refill();
    }
    // Whether the body read so far (all of it: skipRest first) has the checksum the file ends with.
    bool checksumHolds()
    {
        if (!ok_ || consumed_ != bodySize_)
            return false;
        stored_.resize(checksumSize_);
        return readAll(stored_.data(), checksumSize_) && stored_ == hash_.result();
    }
    // The checksum the file ends with, once checksumHolds().
    const QByteArray& checksum() const { return stored_; }

private:
    bool refill()
    {
        const qsizetype size = qsizetype(std::min<qint64>(ChunkBytes, bodySize_ - consumed_));
        chunk_.resize(size);
        at_ = 0;
        ok_ = ok_ && size > 0 && readAll(chunk_.data(), size);
        if (!ok_) {
            chunk_.truncate(0);
            return false;
        }
        hash_.addData(chunk_);
        consumed_ += size;
        if (betweenChunks_)
            betweenChunks_();
        return true;
    }
    bool readAll(char* out, qsizetype size)
    {
        while (size > 0) {
            const ssize_t got = ::pread(fd_, out, size_t(size), off_t(readAt_));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            out += got;
            size -= got;
            readAt_ += got;
        }
        return true;
    }
    int fd_;
    qsizetype checksumSize_;
    qint64 bodySize_;
    qint64 consumed_ = 0;
    qint64 readAt_ = 0;
    QByteArray chunk_;
    qsizetype at_ = 0;
    RecordChecksum hash_;
    QByteArray stored_;
    const std::function<void()>& betweenChunks_;
    bool ok_ = true;
};

void readIdentity(RecordReader& in, EntryIdentity& identity)
{
    forEachIdentityField(identity, [&in](auto& value) { value = in.get<std::remove_reference_t<decltype(value)>>(); });
}

// A byte array as QDataStream writes it: its length (all ones for a null one) and its bytes.
bool readBytes(RecordReader& in, QByteArray& bytes)
{
    const auto length = in.get<quint32>();
    if (length == 0xffffffffu)
        return in.ok();
    if (!in.ok() || qint64(length) > in.bodySize() - in.position())
        return false;
    bytes.resize(qsizetype(length));
    return in.take(bytes.data(), bytes.size());
}

// Room in `undo` for the `count` entries left to read.
void reserveFor(SavedUndo& undo, const RecordReader& in, quint64 count, quint32 version)
{
    // What an entry takes besides its names, at the least: two lengths and an inode (led by
    // its kind from version 2 on). The rest of the body is names, each of which is kept with
    // a byte for its length instead of four.
    const qint64 besidesNames = version == Sha256Version ? 8 + 36 : 8 + 1 + 8;
    const qint64 left = in.bodySize() - in.position();
    undo.reserve(count, qsizetype(std::max<qint64>(0, left - qint64(count) * (besidesNames - 2))));
}

// Checks every entry, and keeps them in `undo` where given.
QString readEntries(RecordReader& in, quint64 count, quint32 version, const SavedUndoFolder& header, SavedUndo* undo)
{
    char names[2][LongestName];
    for (quint64 i = 0; i < count; ++i) {
        qsizetype sizes[2] = {};
        for (int n = 0; n < 2; ++n) {
            const auto length = in.get<quint32>();
            if (!in.ok() || length == 0 || length > LongestName)
                return QStringLiteral("torn or corrupted, or a name that is no entry's");
            if (!in.take(names[n], qsizetype(length)))
                return QStringLiteral("torn or corrupted");
            sizes[n] = qsizetype(length);
        }
        quint8 kind = WholeIdentity;
        if (version != Sha256Version)
            kind = in.get<quint8>();
        EntryIdentity identity;
        if (kind == InodeOnFoldersDevice) {
            identity.device = header.folder.device;
            identity.inode = in.get<quint64>();
        } else if (kind == WholeIdentity) {
            readIdentity(in, identity);
        } else {
            return QStringLiteral("torn or corrupted");
        }
        if (!in.ok())
            return QStringLiteral("torn or corrupted");
        const QByteArrayView oldName(names[0], sizes[0]);
        const QByteArrayView newName(names[1], sizes[1]);
        if (!isPlainName(oldName) || !isPlainName(newName))
            return QStringLiteral("names an entry outside the folder");
        if (undo)
            undo->add(oldName, newName, identity);
    }
    return {};
}

// What a record file says before its entries.
struct RecordHeader {
    SavedUndoFolder folder;
    quint64 count = 0;
};

// Why what `in` reads is not a record of this folder's, or empty when it is one; the header
// (magic and version) checked already. The entries go to `entries` where given.
QString parseBody(RecordReader& in, const EntryIdentity& folder, RecordHeader& header, SavedUndo* entries)
{
    const auto magic = in.get<quint32>();
    const auto version = in.get<quint32>();
    const auto layout = in.get<quint32>();
    if (magic != Magic)
        return QStringLiteral("not a record of this program's");
    if (!isKnownVersion(version) || layout != identityLayout())
        return QStringLiteral("written by another version of the program");
    SavedUndoFolder& undo = header.folder;
    const bool pathRead = readBytes(in, undo.folderPath);
    readIdentity(in, undo.folder);
    if (!pathRead || !in.ok() || !(undo.folder == folder))
        return QStringLiteral("of another folder");
    const auto movedTogether = in.get<quint8>();
    const auto hasCutoff = in.get<quint8>();
    CreationCutoff cutoff;
    cutoff.seconds = in.get<qint64>();
    cutoff.nanoseconds = in.get<quint32>();
    const auto count = in.get<quint64>();
    undo.movedTogether = movedTogether != 0;
    if (hasCutoff != 0)
        undo.cutoff = cutoff;
    // Every entry takes more than a dozen bytes: a count beyond that is no count of ours.
    if (!in.ok() || count > quint64(in.bodySize()) / 12)
        return QStringLiteral("torn or corrupted");
    header.count = count;
    if (entries) {
        static_cast<SavedUndoFolder&>(*entries) = undo;
        reserveFor(*entries, in, count, version);
    }
    QString why = readEntries(in, count, version, undo, entries);
    if (!why.isEmpty())
        return why;
    if (entries)
        entries->squeeze();
    // Nothing between the last entry and the checksum.
    return in.position() == in.bodySize() ? QString() : QStringLiteral("torn or corrupted");
}

// Why the file is not a record of this folder's, or empty when it is one (its checksum is then
// in `checksum`). Read from its start as it is parsed; the checksum, known only at its end,
// decides whatever else was found: a record whose checksum fails is torn or corrupted,
// whatever its bytes say.
QString parse(int fd, qint64 fileSize, const EntryIdentity& folder, RecordHeader& header, SavedUndo* entries,
              QByteArray& checksum, const std::function<void()>& betweenChunks)
{
    // The version says which checksum the record carries: one it does not know cannot be
    // checked either.
    char start[8];
    if (fileSize < LongestChecksum + 8 || ::pread(fd, start, sizeof start, 0) != qint64(sizeof start))
        return QStringLiteral("torn or corrupted");
    if (qFromBigEndian<quint32>(start) != Magic)
        return QStringLiteral("not a record of this program's");
    const quint32 stated = qFromBigEndian<quint32>(start + 4);
    if (!isKnownVersion(stated))
        return QStringLiteral("written by another version of the program");
    RecordReader in(fd, fileSize, stated, betweenChunks);
    QString why = parseBody(in, folder, header, entries);
    in.skipRest();
    if (!in.checksumHolds())
        return QStringLiteral("torn or corrupted");
    checksum = in.checksum();
    return why;
}

QString ignoredNote(const QByteArray& path, const QString& why)
{
    return QStringLiteral("%1: %2, ignored").arg(QFile::decodeName(path), why);
}

} // namespace

QByteArray savedUndoPath(const EntryIdentity& folder)
{
    // Beside the folder's journal. Named after the folder's device and inode, which the record
    // also proves itself by: after a remount that gives the folder another device number the
    // record is simply not offered, and nothing is renamed on it.
    const QByteArray key = QByteArray::number(folder.device, 16) + '-' + QByteArray::number(folder.inode, 16);
    QByteArray path = RenameJournal::pathFor(key);
    if (path.isEmpty())
        return {};
    if (path.endsWith(".journal"))
        path.chop(qsizetype(sizeof(".journal") - 1));
    return path + ".undo";
}

UndoFile saveUndo(const SavedUndo& undo)
{
    return saveUndo(undo, undo.size(), [&undo](std::size_t i, SavedUndoEntry& entry) {
        entry.oldName = undo.oldName(i).toByteArray();
        entry.newName = undo.newName(i).toByteArray();
        entry.identity = undo.identity(i);
    });
}

UndoFile saveUndo(const SavedUndoFolder& folder, std::size_t count,
                  const std::function<void(std::size_t, SavedUndoEntry&)>& entryAt, UndoFileToReplace replacing,
                  const std::function<void()>& betweenChunks)
{
    const QByteArray path = savedUndoPath(folder.folder);
    if (path.isEmpty() || !makeOwnFolder(folderOf(path)))
        return 0;
    // Whoever writes a folder's record holds the folder's run lock, so nothing replaces the
    // file between this look and the rename.
    if (!replacing.any && fileAt(path) != replacing.onlyOver)
        return 0;
    const QByteArray temporary = path + ".new";
    ::unlink(temporary.constData()); // left by a run killed as it wrote
    const FileDescriptor file(
        ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    struct stat written {};
    const bool synced =
        file.valid() && writeRecord(file.get(), folder, count, entryAt, betweenChunks) && ::fdatasync(file.get()) == 0;
    // A save started meanwhile in this folder takes the temporary name over, and this one's
    // rename then fails: the newer record is the one in place.
    if (synced && betweenChunks)
        betweenChunks();
    if (!synced || ::fstat(file.get(), &written) != 0 || ::rename(temporary.constData(), path.constData()) != 0) {
        ::unlink(temporary.constData());
        return 0;
    }
    syncFolder(folderOf(path));
    return fileOf(written);
}

std::optional<CheckedUndo> checkUndo(const EntryIdentity& folder, QString* note)
{
    const QByteArray path = savedUndoPath(folder);
    if (path.isEmpty())
        return std::nullopt;
    const auto ignored = [&](const QString& why) -> std::optional<CheckedUndo> {
        if (note)
            *note = ignoredNote(path, why);
        return std::nullopt;
    };
    FileDescriptor file(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid())
        return errno == ENOENT ? std::nullopt : ignored(QString::fromLocal8Bit(::strerror(errno)));
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
        || (info.st_mode & 077) != 0)
        return ignored(QStringLiteral("not a private file of this user's"));
    if (info.st_size > LongestFile)
        return ignored(QStringLiteral("too large"));
    CheckedUndo checked;
    RecordHeader header;
    const QString why = parse(file.get(), qint64(info.st_size), folder, header, nullptr, checked.checksum_, {});
    if (!why.isEmpty())
        return ignored(why);
    static_cast<SavedUndoFolder&>(checked) = header.folder;
    checked.file = fileOf(info);
    checked.count = std::size_t(header.count);
    checked.path_ = path;
    checked.handle_ = SystemHandle(file.release());
    return checked;
}

std::optional<SavedUndo> CheckedUndo::read(QString* note, const std::function<void()>& betweenChunks) const
{
    const auto ignored = [&](const QString& why) -> std::optional<SavedUndo> {
        if (note)
            *note = ignoredNote(path_, why);
        return std::nullopt;
    };
    const int fd = int(handle_.native());
    struct stat info {};
    if (!handle_.valid())
        return ignored(QStringLiteral("never checked"));
    if (::fstat(fd, &info) != 0)
        return ignored(QString::fromLocal8Bit(::strerror(errno)));
    if (info.st_size > LongestFile)
        return ignored(QStringLiteral("too large"));
    SavedUndo undo;
    RecordHeader header;
    QByteArray checksum;
    const QString why = parse(fd, qint64(info.st_size), folder, header, &undo, checksum, betweenChunks);
    if (!why.isEmpty())
        return ignored(why);
    // Written over in place since (no copy of the program does that, each puts a new file in
    // place), it is no longer the record that was offered, whatever it holds now.
    if (checksum != checksum_ || header.count != count)
        return ignored(QStringLiteral("changed since it was checked"));
    undo.file = file;
    return undo;
}

void forgetUndo(const EntryIdentity& folder, UndoFile file)
{
    const QByteArray path = savedUndoPath(folder);
    if (!path.isEmpty() && file != 0 && fileAt(path) == file && ::unlink(path.constData()) == 0)
        syncFolder(folderOf(path));
}

void removeUnfinishedUndoWrite(const EntryIdentity& folder)
{
    const QByteArray path = savedUndoPath(folder);
    if (!path.isEmpty())
        ::unlink((path + ".new").constData());
}

#include "platform/UndoRecordFile.h"

#include "platform/ProgramFolders.h"
#include "platform/RenameJournal.h"
#include "platform/posix/FileDescriptor.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QIODevice>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr quint32 Magic = 0x31555856; // "VXU1"
// Version 2 is version 1 checksummed with BLAKE2b-256, which hashes about 2.5 times as fast as
// SHA-256, and with each entry's identity led by a byte that says whether it is only an inode
// on the folder's device (what a run that knows its entries as collected keeps: 9 bytes, not
// 36): a record of 100,000 renamed photos takes 4.7 MB instead of 7.4. Version 1 is still read.
constexpr quint32 FormatVersion = 2;
constexpr quint32 Sha256Version = 1;
constexpr qint64 LongestFile = qint64(1) << 30;
constexpr qsizetype LongestName = 255;
constexpr qsizetype ChecksumSize = 32;
constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_0;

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

void readIdentity(QDataStream& in, EntryIdentity& identity)
{
    forEachIdentityField(identity, [&in](auto& value) { in >> value; });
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

QCryptographicHash::Algorithm checksumOf(quint32 version)
{
    return version == Sha256Version ? QCryptographicHash::Sha256 : QCryptographicHash::Blake2b_256;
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
    static constexpr qsizetype ChunkBytes = qsizetype(1) << 20;

public:
    RecordWriter(int fd, const std::function<void()>& betweenChunks) : fd_(fd), betweenChunks_(betweenChunks)
    {
        chunk_.reserve(ChunkBytes + 2 * (LongestName + 64));
    }
    template <typename Number> void put(Number value)
    {
        char raw[sizeof(Number)];
        qToBigEndian(value, raw);
        chunk_.append(raw, sizeof(Number));
        flushWhenFull();
    }
    void put(bool value) { put(quint8(value ? 1 : 0)); }
    void put(QByteArrayView bytes)
    {
        put(quint32(bytes.size()));
        chunk_.append(bytes.data(), bytes.size());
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
    void flushWhenFull()
    {
        if (chunk_.size() < ChunkBytes)
            return;
        flush();
        if (betweenChunks_)
            betweenChunks_();
    }
    void flush()
    {
        hash_.addData(chunk_);
        ok_ = ok_ && writeAll(fd_, chunk_);
        chunk_.truncate(0); // keeps its room
    }
    int fd_;
    const std::function<void()>& betweenChunks_;
    QByteArray chunk_;
    QCryptographicHash hash_{checksumOf(FormatVersion)};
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

// Each name is read straight into the record's one buffer.
QString readEntries(QDataStream& in, quint64 count, quint32 version, SavedUndo& undo)
{
    undo.entries_.reserve(count);
    for (quint64 i = 0; i < count; ++i) {
        SavedUndo::Entry entry{undo.names_.size(), 0, 0, {}};
        for (quint16* size : {&entry.oldSize, &entry.newSize}) {
            quint32 length = 0;
            in >> length;
            if (in.status() != QDataStream::Ok || length == 0 || length > LongestName)
                return QStringLiteral("torn or corrupted, or a name that is no entry's");
            const qsizetype at = undo.names_.size();
            undo.names_.resize(at + length);
            if (in.readRawData(undo.names_.data() + at, int(length)) != int(length))
                return QStringLiteral("torn or corrupted");
            *size = quint16(length);
        }
        quint8 kind = WholeIdentity;
        if (version != Sha256Version)
            in >> kind;
        if (kind == InodeOnFoldersDevice) {
            entry.identity.device = undo.folder.device;
            in >> entry.identity.inode;
        } else if (kind == WholeIdentity) {
            readIdentity(in, entry.identity);
        } else {
            return QStringLiteral("torn or corrupted");
        }
        if (in.status() != QDataStream::Ok)
            return QStringLiteral("torn or corrupted");
        undo.entries_.push_back(entry);
        if (!isPlainName(undo.oldName(i)) || !isPlainName(undo.newName(i)))
            return QStringLiteral("names an entry outside the folder");
    }
    return {};
}

namespace {

// Why the bytes are not a record of this folder's, or empty when they are one.
QString parse(const QByteArray& bytes, const EntryIdentity& folder, SavedUndo& undo)
{
    // The version says which checksum the record carries: one it does not know cannot be
    // checked either.
    if (bytes.size() < ChecksumSize + 8)
        return QStringLiteral("torn or corrupted");
    if (qFromBigEndian<quint32>(bytes.constData()) != Magic)
        return QStringLiteral("not a record of this program's");
    const quint32 stated = qFromBigEndian<quint32>(bytes.constData() + 4);
    if (stated != FormatVersion && stated != Sha256Version)
        return QStringLiteral("written by another version of the program");
    if (QCryptographicHash::hash(QByteArrayView(bytes).chopped(ChecksumSize), checksumOf(stated))
        != bytes.right(ChecksumSize))
        return QStringLiteral("torn or corrupted");
    const qsizetype bodySize = bytes.size() - ChecksumSize;
    QDataStream in(bytes);
    in.setVersion(StreamVersion);
    quint32 magic = 0;
    quint32 version = 0;
    quint32 layout = 0;
    in >> magic >> version >> layout;
    if (magic != Magic)
        return QStringLiteral("not a record of this program's");
    if ((version != FormatVersion && version != Sha256Version) || layout != identityLayout())
        return QStringLiteral("written by another version of the program");
    in >> undo.folderPath;
    readIdentity(in, undo.folder);
    if (in.status() != QDataStream::Ok || !(undo.folder == folder))
        return QStringLiteral("of another folder");
    quint8 movedTogether = 0;
    quint8 hasCutoff = 0;
    CreationCutoff cutoff;
    quint64 count = 0;
    in >> movedTogether >> hasCutoff >> cutoff.seconds >> cutoff.nanoseconds >> count;
    undo.movedTogether = movedTogether != 0;
    if (hasCutoff != 0)
        undo.cutoff = cutoff;
    // Every entry takes more than a dozen bytes: a count beyond that is no count of ours.
    if (in.status() != QDataStream::Ok || count > quint64(bodySize) / 12)
        return QStringLiteral("torn or corrupted");
    QString why = readEntries(in, count, version, undo);
    if (!why.isEmpty())
        return why;
    // Nothing between the last entry and the checksum.
    return in.device()->pos() == bodySize ? QString() : QStringLiteral("torn or corrupted");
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
    if (!file.valid() || !writeRecord(file.get(), folder, count, entryAt, betweenChunks) || ::fdatasync(file.get()) != 0
        || ::fstat(file.get(), &written) != 0 || ::rename(temporary.constData(), path.constData()) != 0) {
        ::unlink(temporary.constData());
        return 0;
    }
    syncFolder(folderOf(path));
    return fileOf(written);
}

std::optional<SavedUndo> loadUndo(const EntryIdentity& folder, QString* note)
{
    const QByteArray path = savedUndoPath(folder);
    if (path.isEmpty())
        return std::nullopt;
    const auto ignored = [&](const QString& why) -> std::optional<SavedUndo> {
        if (note)
            *note = QStringLiteral("%1: %2, ignored").arg(QFile::decodeName(path), why);
        return std::nullopt;
    };
    const FileDescriptor file(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid())
        return errno == ENOENT ? std::nullopt : ignored(QString::fromLocal8Bit(::strerror(errno)));
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
        || (info.st_mode & 077) != 0)
        return ignored(QStringLiteral("not a private file of this user's"));
    if (info.st_size > LongestFile)
        return ignored(QStringLiteral("too large"));
    const QByteArray bytes = readUpTo(file.get(), qsizetype(info.st_size));
    SavedUndo undo;
    undo.file = fileOf(info);
    const QString why = parse(bytes, folder, undo);
    if (!why.isEmpty())
        return ignored(why);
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

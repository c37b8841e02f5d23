#include "platform/RenameJournal.h"

#include "platform/posix/FileDescriptor.h"
#include "platform/posix/PosixFolder.h"

#include "platform/EntryIdentity.h"
#include "platform/EntryNames.h"
#include "platform/FolderRunLock.h"
#include "platform/ProgramFolders.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr quint32 FrameMagic = 0x324a5856; // "VXJ2"
constexpr quint32 LongestPayload = 4096;
constexpr qsizetype ChecksumSize = 8;
constexpr qint64 LongestFile = qint64(1) << 30;
constexpr qsizetype LongestName = 255;

enum class RecordKind : quint8 { Header = 1, Begin = 2, Placeholder = 3, End = 4 };

// Little-endian fields, written and read in the same order.
class Writer {
public:
    void u8(quint8 v) { bytes_.append(char(v)); }
    void u32(quint32 v)
    {
        char raw[4];
        qToLittleEndian(v, raw);
        bytes_.append(raw, 4);
    }
    void u64(quint64 v)
    {
        char raw[8];
        qToLittleEndian(v, raw);
        bytes_.append(raw, 8);
    }
    void name(const QByteArray& v)
    {
        u32(quint32(v.size()));
        bytes_.append(v);
    }
    void proof(const EntryProof& p)
    {
        u64(p.device);
        u64(p.inode);
        u64(quint64(p.bornSeconds));
        u32(p.bornNanoseconds);
        u32(p.mode);
        u64(p.links);
        u64(p.size);
        u32(p.owner);
        u64(p.generation);
        u64(quint64(p.modifiedSeconds));
        u32(p.modifiedNanoseconds);
    }
    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

class Reader {
public:
    explicit Reader(QByteArrayView bytes) : bytes_(bytes) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return at_ == bytes_.size(); }
    quint8 u8() { return take(1) ? quint8(bytes_[at_ - 1]) : 0; }
    quint32 u32() { return take(4) ? qFromLittleEndian<quint32>(bytes_.data() + at_ - 4) : 0; }
    quint64 u64() { return take(8) ? qFromLittleEndian<quint64>(bytes_.data() + at_ - 8) : 0; }
    QByteArray name()
    {
        const quint32 size = u32();
        if (!ok_ || size > LongestPayload || !take(size))
            return {};
        return bytes_.sliced(at_ - size, size).toByteArray();
    }
    EntryProof proof()
    {
        EntryProof p;
        p.device = u64();
        p.inode = u64();
        p.bornSeconds = qint64(u64());
        p.bornNanoseconds = u32();
        p.mode = u32();
        p.links = u64();
        p.size = u64();
        p.owner = u32();
        p.generation = u64();
        p.modifiedSeconds = qint64(u64());
        p.modifiedNanoseconds = u32();
        return p;
    }

private:
    bool take(qsizetype n)
    {
        if (!ok_ || bytes_.size() - at_ < n) {
            ok_ = false;
            return false;
        }
        at_ += n;
        return true;
    }
    QByteArrayView bytes_;
    qsizetype at_ = 0;
    bool ok_ = true;
};

QByteArray checksum(QByteArrayView payload)
{
    return QCryptographicHash::hash(payload, QCryptographicHash::Sha256).left(ChecksumSize);
}

QByteArray frame(const QByteArray& payload)
{
    Writer head;
    head.u32(FrameMagic);
    head.u32(quint32(payload.size()));
    return head.bytes() + payload + checksum(payload);
}

// The payloads of the file's whole frames, up to the first that is torn or corrupted.
std::vector<QByteArray> payloads(QByteArrayView file)
{
    std::vector<QByteArray> found;
    qsizetype at = 0;
    while (file.size() - at >= 8 + ChecksumSize) {
        Reader head(file.sliced(at, 8));
        const quint32 magic = head.u32();
        const quint32 size = head.u32();
        if (magic != FrameMagic || size > LongestPayload || file.size() - at - 8 - ChecksumSize < qsizetype(size))
            break;
        const QByteArrayView payload = file.sliced(at + 8, size);
        if (file.sliced(at + 8 + size, ChecksumSize) != checksum(payload))
            break;
        found.push_back(payload.toByteArray());
        at += 8 + size + ChecksumSize;
    }
    return found;
}

bool isPlainName(const QByteArray& name)
{
    return !name.isEmpty() && name.size() <= LongestName && !isDotOrDotDot(name) && !name.contains('/')
           && !name.contains('\0');
}

bool namesArePlain(const JournalStep& step)
{
    return isPlainName(step.from) && isPlainName(step.to) && isPlainName(step.via) && step.from != step.to
           && step.from != step.via && step.to != step.via;
}

bool knownKind(quint8 kind)
{
    return kind >= quint8(JournalStep::Kind::HardLinkMove) && kind <= quint8(JournalStep::Kind::TemporaryName);
}

QByteArray headerPayload(const EntryIdentity& folder, const QByteArray& folderPath)
{
    Writer w;
    w.u8(quint8(RecordKind::Header));
    w.u64(folder.device);
    w.u64(folder.inode);
    w.u64(quint64(folder.bornSeconds));
    w.u32(folder.bornNanoseconds);
    w.name(folderPath);
    return w.bytes();
}

QByteArray beginPayload(const JournalStep& step)
{
    Writer w;
    w.u8(quint8(RecordKind::Begin));
    w.u64(step.id);
    w.u8(quint8(step.kind));
    w.proof(step.entry);
    w.name(step.from);
    w.name(step.to);
    w.name(step.via);
    return w.bytes();
}

QByteArray placeholderPayload(quint64 id, const EntryProof& placeholder)
{
    Writer w;
    w.u8(quint8(RecordKind::Placeholder));
    w.u64(id);
    w.proof(placeholder);
    return w.bytes();
}

QByteArray endPayload(quint64 id)
{
    Writer w;
    w.u8(quint8(RecordKind::End));
    w.u64(id);
    return w.bytes();
}

// The folder a header was written for, when it is one.
std::optional<EntryIdentity> headerFolder(const QByteArray& payload)
{
    Reader r(payload);
    const bool header = r.u8() == quint8(RecordKind::Header);
    EntryIdentity written;
    written.device = r.u64();
    written.inode = r.u64();
    written.bornSeconds = qint64(r.u64());
    written.bornNanoseconds = r.u32();
    r.name();
    if (!header || !r.ok() || !r.atEnd())
        return std::nullopt;
    return written;
}

// Whether the header is this folder's; a journal left by a folder that has since gone and
// whose inode number a new one got is that other folder's and says nothing here. The device
// number is not compared: a remount gives the same folder another.
bool isHeaderOf(const QByteArray& payload, const EntryIdentity& folder)
{
    const std::optional<EntryIdentity> written = headerFolder(payload);
    return written && written->inode == folder.inode && written->bornSeconds == folder.bornSeconds
           && written->bornNanoseconds == folder.bornNanoseconds;
}

// The steps' entries were recorded on the folder's device as it was numbered then.
void onTheFoldersDeviceOfNow(std::vector<JournalStep>& steps, quint64 then, quint64 now)
{
    const auto renumber = [then, now](EntryProof& proof) {
        if (proof.device == then)
            proof.device = now;
    };
    for (JournalStep& step : steps) {
        renumber(step.entry);
        if (step.placeholder)
            renumber(*step.placeholder);
    }
}

std::vector<JournalStep> parseSteps(const std::vector<QByteArray>& records)
{
    std::vector<JournalStep> steps;
    for (std::size_t n = 1; n < records.size(); ++n) {
        Reader r(records[n]);
        const quint8 kind = r.u8();
        const quint64 id = r.u64();
        if (kind == quint8(RecordKind::Begin)) {
            JournalStep step;
            step.id = id;
            const quint8 stepKind = r.u8();
            step.entry = r.proof();
            step.from = r.name();
            step.to = r.name();
            step.via = r.name();
            if (!r.ok() || !r.atEnd() || !knownKind(stepKind))
                break;
            step.kind = JournalStep::Kind(stepKind);
            if (namesArePlain(step) && id != 0)
                steps.push_back(std::move(step));
        } else if (kind == quint8(RecordKind::Placeholder)) {
            const EntryProof placeholder = r.proof();
            if (!r.ok() || !r.atEnd())
                break;
            for (JournalStep& step : steps)
                if (step.id == id && step.kind == JournalStep::Kind::PlaceholderMove)
                    step.placeholder = placeholder;
        } else if (kind == quint8(RecordKind::End)) {
            if (!r.ok() || !r.atEnd())
                break;
            steps.erase(std::remove_if(steps.begin(), steps.end(), [id](const JournalStep& s) { return s.id == id; }),
                        steps.end());
        } else {
            break;
        }
    }
    return steps;
}

// The file's bytes when it is this user's own regular file, else nothing.
QByteArray readOwnFile(const QByteArray& path)
{
    const FileDescriptor file(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
        || info.st_size > LongestFile)
        return {};
    QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(file.get(), bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

void syncFolder(const QByteArray& path)
{
    const FileDescriptor folder(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid())
        ::fsync(folder.get());
}

QByteArray folderOf(const QByteArray& path)
{
    return path.left(path.lastIndexOf('/'));
}

// The mark every user's copy can see, whatever its environment, that this folder's steps are
// in flight in a record only its writer can read: in /tmp itself (not $TMPDIR, which
// differs between sudo, cron and a session), owned by that user, holding nothing else.
QByteArray inFlightMarkFor(const QByteArray& folderKey)
{
    return folderKey.isEmpty() ? QByteArray() : "/tmp/Corvale-steps-" + folderKey;
}

void clearOwnMark(const QByteArray& mark)
{
    struct stat info {};
    if (!mark.isEmpty() && ::lstat(mark.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
        ::unlink(mark.constData());
}

} // namespace

bool EntryProof::isSameEntryAs(const EntryProof& other) const
{
    if (device != other.device || inode != other.inode || (mode & S_IFMT) != (other.mode & S_IFMT))
        return false;
    if ((bornSeconds || bornNanoseconds) && (other.bornSeconds || other.bornNanoseconds))
        return bornSeconds == other.bornSeconds && bornNanoseconds == other.bornNanoseconds;
    if (generation && other.generation)
        return generation == other.generation;
    return modifiedSeconds == other.modifiedSeconds && modifiedNanoseconds == other.modifiedNanoseconds;
}

std::optional<EntryProof> entryProofAt(const Folder& folder, const QByteArray& name)
{
    return entryProofAt(fdOf(folder), name);
}

std::optional<EntryProof> entryProofAt(int directoryFd, const QByteArray& name)
{
    if (!isPlainName(name))
        return std::nullopt;
    struct statx info {};
    if (::statx(directoryFd, name.constData(), AT_SYMLINK_NOFOLLOW,
                STATX_TYPE | STATX_MODE | STATX_INO | STATX_NLINK | STATX_SIZE | STATX_UID | STATX_BTIME | STATX_MTIME,
                &info)
        != 0)
        return std::nullopt;
    EntryProof proof;
    proof.device = quint64(makedev(info.stx_dev_major, info.stx_dev_minor));
    proof.inode = info.stx_ino;
    if (info.stx_mask & STATX_BTIME) {
        proof.bornSeconds = info.stx_btime.tv_sec;
        proof.bornNanoseconds = info.stx_btime.tv_nsec;
    }
    proof.mode = info.stx_mode;
    proof.links = info.stx_nlink;
    proof.size = info.stx_size;
    proof.owner = info.stx_uid;
    proof.modifiedSeconds = info.stx_mtime.tv_sec;
    proof.modifiedNanoseconds = info.stx_mtime.tv_nsec;
    // Only where the birth time cannot tell: it costs an open of the entry.
    if (!(info.stx_mask & STATX_BTIME))
        proof.generation = inodeGeneration(directoryFd, name.constData(), info.stx_ino);
    return proof;
}

RenameJournal::RenameJournal(const FolderRunLock& lock, const Folder& open, const QString& folderPath)
    : locked_(lock.held()),
      sharesTheFile_(lock.nested()),
      folderPath_(QFile::encodeName(folderPath)),
      mark_(inFlightMarkFor(folderJournalKey(open))),
      path_(pathFor(folderJournalKey(open)))
{
    // The lock must be this folder's: a journal written under another folder's lock could be
    // read by a run that does not wait for this one. The birth time tells this folder from an
    // earlier one that had its inode number, whose journal says nothing about this one.
    const std::optional<EntryIdentity> folder = directoryIdentity(open);
    if (!folder || folder->device != lock.folderDevice() || folder->inode != lock.folderInode()) {
        locked_ = false;
    } else if (path_.isEmpty()) {
        locked_ = false; // no state folder: the caller words that
    } else {
        folder_ = *folder;
    }
}

QByteArray folderJournalKey(const Folder& folder)
{
    const int directoryFd = fdOf(folder);
    struct statx info {};
    struct statfs fileSystem {};
    if (directoryFd < 0 || ::statx(directoryFd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO, &info) != 0
        || !S_ISDIR(info.stx_mode) || ::fstatfs(directoryFd, &fileSystem) != 0)
        return {};
    constexpr long ext = 0xEF53;
    constexpr long btrfs = 0x9123683E;
    const long type = long(fileSystem.f_type);
    int idWords[2];
    std::memcpy(idWords, &fileSystem.f_fsid, sizeof idWords);
    QByteArray identity = "type " + QByteArray::number(qint64(type), 16);
    if ((type == ext || type == btrfs) && (idWords[0] || idWords[1])) {
        identity += " uuid-id " + QByteArray::number(quint32(idWords[0]), 16) + ':'
                    + QByteArray::number(quint32(idWords[1]), 16);
    } else {
        // Elsewhere the statfs id is made from the device number, or is zero: the folder is
        // known by where it is (as the kernel names the open folder, whatever path was given).
        char place[PATH_MAX + 1];
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(directoryFd);
        const ssize_t size = ::readlink(link.constData(), place, PATH_MAX);
        if (size <= 0 || place[0] != '/')
            return {};
        identity += " at " + QByteArray(place, size);
    }
    identity += " inode " + QByteArray::number(quint64(info.stx_ino), 16);
    return QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex().left(32);
}

RenameJournal::~RenameJournal()
{
    // A run that leaves nothing open leaves no file.
    // A nested run leaves the file to the run it is nested in, which still writes to it.
    if (file_.valid() && !sharesTheFile_ && openSteps_.empty() && unfinished().empty()) {
        ::unlink(path_.constData());
        clearOwnMark(mark_);
    }
}

QByteArray RenameJournal::inFlightMarkOf(const Folder& folder)
{
    return inFlightMarkFor(folderJournalKey(folder));
}

std::optional<QString> RenameJournal::anotherUsersStepsIn(const Folder& folder)
{
    const QByteArray mark = inFlightMarkOf(folder);
    struct stat info {};
    if (mark.isEmpty() || ::lstat(mark.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid == ::geteuid())
        return std::nullopt;
    const passwd* account = ::getpwuid(info.st_uid);
    return account && account->pw_name ? QString::fromLocal8Bit(account->pw_name) : QString::number(info.st_uid);
}

QByteArray RenameJournal::pathFor(const QByteArray& folderKey)
{
    const QByteArray folder = stateFolder();
    if (folder.isEmpty() || folderKey.isEmpty())
        return {};
    return folder + "/renames-" + folderKey + ".journal";
}

bool RenameJournal::openForWriting()
{
    if (file_.valid())
        return true;
    if (!locked_)
        return false;
    const auto failed = [this](const QByteArray& what) {
        whyNot_ = QFile::decodeName(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    };
    const QByteArray folder = folderOf(path_);
    if (!makeOwnFolder(folder)) {
        struct stat seen {};
        if (::lstat(folder.constData(), &seen) == 0)
            errno = S_ISLNK(seen.st_mode) ? ELOOP : EPERM; // not a folder of this user's own
        else
            ::mkdir(folder.constData(), 0700); // its errno says why (read-only, full, ...)
        return failed(folder);
    }
    FileDescriptor file(
        ::open(path_.constData(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    struct stat info {};
    if (!file.valid())
        return failed(path_);
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        errno = EPERM;
        return failed(path_);
    }
    // What the file holds already is kept when it is this folder's journal read whole;
    // anything else (torn, another folder's, not ours) was never acted on and goes.
    const QByteArray existing = readOwnFile(path_);
    const std::vector<QByteArray> records = payloads(existing);
    qint64 whole = 0;
    for (const QByteArray& payload : records)
        whole += 8 + payload.size() + ChecksumSize;
    if (records.empty() || !isHeaderOf(records.front(), folder_) || whole != existing.size()) {
        if (::ftruncate(file.get(), 0) != 0 || !writeAll(file.get(), frame(headerPayload(folder_, folderPath_))))
            return failed(path_);
        whole = ::lseek(file.get(), 0, SEEK_END);
    }
    if (::fdatasync(file.get()) != 0)
        return failed(path_);
    syncFolder(folderOf(path_));
    baseSize_ = whole;
    writtenEnd_ = whole;
    file_ = SystemHandle(file.release());
    // Before the first step: a run killed from now on may leave steps in flight here.
    if (!mark_.isEmpty())
        if (const int mark = ::open(mark_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            mark >= 0)
            ::close(mark);
    return true;
}

bool RenameJournal::append(const QByteArray& record, bool sync)
{
    if (!file_.valid())
        return false;
    if (!writeAll(fdOf(file_), frame(record))) {
        whyNot_ = QFile::decodeName(path_) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        // A torn record would end every reading there, hiding the records written after it.
        if (::ftruncate(fdOf(file_), writtenEnd_) != 0)
            file_.close();
        return false;
    }
    writtenEnd_ = ::lseek(fdOf(file_), 0, SEEK_END);
    if (!sync || ::fdatasync(fdOf(file_)) == 0)
        return true;
    whyNot_ = QFile::decodeName(path_) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

std::optional<RenameJournal::StepId> RenameJournal::begin(const JournalStep& step)
{
    JournalStep recorded = step;
    do
        recorded.id = QRandomGenerator::system()->generate64();
    while (recorded.id == 0);
    if (!namesArePlain(recorded) || !openForWriting() || !append(beginPayload(recorded), true))
        return std::nullopt;
    openSteps_.push_back(recorded.id);
    return recorded.id;
}

std::vector<RenameJournal::StepId> RenameJournal::beginAll(const std::vector<JournalStep>& steps)
{
    std::vector<StepId> ids;
    if (!openForWriting())
        return ids;
    bool written = true;
    for (const JournalStep& step : steps) {
        JournalStep recorded = step;
        do
            recorded.id = QRandomGenerator::system()->generate64();
        while (recorded.id == 0);
        if (!namesArePlain(recorded) || !append(beginPayload(recorded), false)) {
            written = false;
            break;
        }
        openSteps_.push_back(recorded.id);
        ids.push_back(recorded.id);
    }
    if (written && ::fdatasync(fdOf(file_)) == 0)
        return ids;
    for (const StepId id : ids)
        end(id);
    return {};
}

void RenameJournal::notePlaceholder(StepId step, const EntryProof& placeholder)
{
    // Not synced: it guards against a kill, which the page cache outlives; after a power
    // loss the placeholder is known by its shape under the step's record.
    if (openForWriting())
        append(placeholderPayload(step, placeholder), false);
}

void RenameJournal::end(StepId step)
{
    if (!openForWriting())
        return;
    append(endPayload(step), false);
    const auto mine = std::find(openSteps_.begin(), openSteps_.end(), step);
    if (mine == openSteps_.end()) {
        baseSize_ = ::lseek(fdOf(file_), 0, SEEK_END); // an earlier run's: its end is kept
        return;
    }
    openSteps_.erase(mine);
    // With nothing of this run open the file goes back to what it held before the run; the
    // next begin's sync makes that durable with it.
    // A nested run on the same folder that wrote after us keeps what it wrote.
    if (openSteps_.empty() && ::lseek(fdOf(file_), 0, SEEK_END) == writtenEnd_
        && ::ftruncate(fdOf(file_), baseSize_) == 0)
        writtenEnd_ = baseSize_;
}

std::vector<JournalStep> RenameJournal::unfinished() const
{
    if (!locked_)
        return {};
    const std::vector<QByteArray> records = payloads(readOwnFile(path_));
    if (records.empty() || !isHeaderOf(records.front(), folder_))
        return {};
    std::vector<JournalStep> steps = parseSteps(records);
    onTheFoldersDeviceOfNow(steps, headerFolder(records.front())->device, folder_.device);
    return steps;
}

void RenameJournal::compact()
{
    if (!locked_ || sharesTheFile_)
        return;
    const std::vector<JournalStep> open = unfinished();
    file_.close();
    openSteps_.clear();
    const QByteArray temporary = path_ + ".new";
    ::unlink(temporary.constData()); // left by a run killed as it compacted
    if (open.empty()) {
        ::unlink(path_.constData());
        clearOwnMark(mark_);
        return;
    }
    QByteArray bytes = frame(headerPayload(folder_, folderPath_));
    for (const JournalStep& step : open) {
        bytes += frame(beginPayload(step));
        if (step.placeholder)
            bytes += frame(placeholderPayload(step.id, *step.placeholder));
    }
    const FileDescriptor file(
        ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.valid() || !writeAll(file.get(), bytes) || ::fdatasync(file.get()) != 0
        || ::rename(temporary.constData(), path_.constData()) != 0) {
        ::unlink(temporary.constData());
        return;
    }
    syncFolder(folderOf(path_));
}

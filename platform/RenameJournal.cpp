// The journal's records and the rules of its use, the same on every system; where its file
// lies and how it is written, read and made durable is each system's (RenameJournalFile.h).
#include "platform/RenameJournal.h"

#include "platform/EntryIdentity.h"
#include "platform/EntryNames.h"
#include "platform/FolderRunLock.h"
#include "platform/ProgramFolders.h"
#include "platform/RenameJournalFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>
#include <algorithm>

namespace {

constexpr quint32 FrameMagic = 0x324a5856; // "VXJ2"
// Caps what a length field read from the file can claim. The longest step record stays well below
// it: 62 bytes of fixed fields, three 4-byte lengths and three names of 255 bytes make 839.
constexpr quint32 LongestPayload = 4096;
constexpr qsizetype ChecksumSize = 8;
constexpr qint64 LongestFile = qint64(1) << 30;
constexpr qsizetype LongestName = 255;

// These values are stored in the file: renumbering one would make journals already on disk read
// wrongly.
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

// Adds 16 bytes: 4 of magic and 4 of length before the payload, 8 of checksum after it. An end
// record, 9 bytes long, thus takes 25 in the file.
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
        // The length is compared with what is left before anything is sliced by it, since sliced()
        // must stay within the view.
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

} // namespace

bool isRecordableName(const QByteArray& name)
{
    return !name.isEmpty() && name.size() <= LongestName && !isDotOrDotDot(name) && !name.contains('/')
           && !name.contains('\0');
}

namespace {

bool namesArePlain(const JournalStep& step)
{
    return isRecordableName(step.from) && isRecordableName(step.to) && isRecordableName(step.via)
           && step.from != step.to && step.from != step.via && step.to != step.via;
}

bool knownKind(quint8 kind)
{
    return kind >= quint8(JournalStep::Kind::HardLinkMove) && kind <= quint8(JournalStep::Kind::GroupMember);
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

// Each reads the rest of one record into the steps in flight: false where it is torn, and
// nothing after it is read.
bool readBegin(Reader& r, quint64 id, std::vector<JournalStep>& steps)
{
    JournalStep step;
    step.id = id;
    const quint8 stepKind = r.u8();
    step.entry = r.proof();
    step.from = r.name();
    step.to = r.name();
    step.via = r.name();
    if (!r.ok() || !r.atEnd() || !knownKind(stepKind))
        return false;
    step.kind = JournalStep::Kind(stepKind);
    if (namesArePlain(step) && id != 0)
        steps.push_back(std::move(step));
    return true;
}

bool readPlaceholder(Reader& r, quint64 id, std::vector<JournalStep>& steps)
{
    const EntryProof placeholder = r.proof();
    if (!r.ok() || !r.atEnd())
        return false;
    for (JournalStep& step : steps)
        if (step.id == id && step.kind == JournalStep::Kind::PlaceholderMove)
            step.placeholder = placeholder;
    return true;
}

bool readEnd(const Reader& r, quint64 id, std::vector<JournalStep>& steps)
{
    if (!r.ok() || !r.atEnd())
        return false;
    steps.erase(std::remove_if(steps.begin(), steps.end(), [id](const JournalStep& s) { return s.id == id; }),
                steps.end());
    return true;
}

std::vector<JournalStep> parseSteps(const std::vector<QByteArray>& records)
{
    std::vector<JournalStep> steps;
    for (std::size_t n = 1; n < records.size(); ++n) {
        Reader r(records[n]);
        const quint8 kind = r.u8();
        const quint64 id = r.u64();
        bool read = false;
        if (kind == quint8(RecordKind::Begin))
            read = readBegin(r, id, steps);
        else if (kind == quint8(RecordKind::Placeholder))
            read = readPlaceholder(r, id, steps);
        else if (kind == quint8(RecordKind::End))
            read = readEnd(r, id, steps);
        if (!read)
            break;
    }
    return steps;
}

} // namespace

RenameJournal::RenameJournal(const FolderRunLock& lock, const Folder& folder, const QString& folderPath)
    : locked_(lock.held()),
      sharesTheFile_(lock.nested()),
      folderPath_(QFile::encodeName(folderPath)),
      mark_(journalfile::inFlightMarkFor(folderJournalKey(folder))),
      path_(pathFor(folderJournalKey(folder)))
{
    // The lock must be this folder's: a journal written under another folder's lock could be
    // read by a run that does not wait for this one. The birth time tells this folder from an
    // earlier one that had its inode number, whose journal says nothing about this one.
    const std::optional<EntryIdentity> identity = directoryIdentity(folder);
    const bool ownLock = identity && identity->device == lock.folderDevice() && identity->inode == lock.folderInode();
    // Without a state folder there is no journal either: the caller words that.
    if (ownLock && !path_.isEmpty())
        folder_ = *identity;
    else
        locked_ = false;
}

RenameJournal::~RenameJournal()
{
    // A run that leaves nothing open leaves no file.
    // A nested run leaves the file to the run it is nested in, which still writes to it.
    if (file_.valid() && !sharesTheFile_ && openSteps_.empty() && unfinished().empty()) {
        journalfile::remove(path_);
        journalfile::clearOwnMark(mark_);
    }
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
    SystemHandle file = journalfile::openOwn(path_, whyNot_);
    if (!file.valid())
        return false;
    // What the file holds already is kept when it is this folder's journal read whole;
    // anything else (torn, another folder's, not ours) was never acted on and goes.
    const QByteArray existing = journalfile::readOwn(path_, LongestFile);
    const std::vector<QByteArray> records = payloads(existing);
    qint64 whole = 0;
    for (const QByteArray& payload : records)
        whole += 8 + payload.size() + ChecksumSize;
    if (records.empty() || !isHeaderOf(records.front(), folder_) || whole != existing.size()) {
        if (!journalfile::truncate(file, 0) || !journalfile::append(file, frame(headerPayload(folder_, folderPath_)))) {
            whyNot_ = journalfile::lastError(path_);
            return false;
        }
        whole = journalfile::size(file);
    }
    if (!journalfile::sync(file)) {
        whyNot_ = journalfile::lastError(path_);
        return false;
    }
    journalfile::syncFolderOf(path_);
    baseSize_ = whole;
    writtenEnd_ = whole;
    file_ = std::move(file);
    // Before the first step: a run killed from now on may leave steps in flight here.
    journalfile::setOwnMark(mark_);
    return true;
}

bool RenameJournal::append(const QByteArray& record, bool sync)
{
    if (!file_.valid())
        return false;
    if (!journalfile::append(file_, frame(record))) {
        whyNot_ = journalfile::lastError(path_);
        // A torn record would end every reading there, hiding the records written after it.
        if (!journalfile::truncate(file_, writtenEnd_))
            file_.close();
        return false;
    }
    writtenEnd_ = journalfile::size(file_);
    if (!sync || journalfile::sync(file_))
        return true;
    whyNot_ = journalfile::lastError(path_);
    return false;
}

std::optional<RenameJournal::StepId> RenameJournal::begin(const JournalStep& step)
{
    JournalStep recorded = step;
    // An id set by the caller is replaced. Zero is drawn again because parseSteps() drops such a
    // step; random ids keep this run's steps apart from those another run left in the file.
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
    if (written && journalfile::sync(file_))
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
        baseSize_ = journalfile::size(file_); // an earlier run's: its end is kept
        return;
    }
    openSteps_.erase(mine);
    // With nothing of this run open the file goes back to what it held before the run; the
    // next begin's sync makes that durable with it.
    // A nested run on the same folder that wrote after us keeps what it wrote.
    if (openSteps_.empty() && journalfile::size(file_) == writtenEnd_ && journalfile::truncate(file_, baseSize_))
        writtenEnd_ = baseSize_;
}

std::vector<JournalStep> RenameJournal::unfinished() const
{
    if (!locked_)
        return {};
    const std::vector<QByteArray> records = payloads(journalfile::readOwn(path_, LongestFile));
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
    const QByteArray aside = path_ + ".new";
    journalfile::remove(aside); // left by a run killed as it compacted
    if (open.empty()) {
        journalfile::remove(path_);
        journalfile::clearOwnMark(mark_);
        return;
    }
    QByteArray bytes = frame(headerPayload(folder_, folderPath_));
    for (const JournalStep& step : open) {
        bytes += frame(beginPayload(step));
        if (step.placeholder)
            bytes += frame(placeholderPayload(step.id, *step.placeholder));
    }
    journalfile::replace(path_, aside, bytes);
}

#include "platform/posix/NoReplaceRenameFallback.h"

#include <cstring>

#include "platform/EntryNames.h"
#include "platform/posix/PosixFolder.h"

#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Outcome { Done, Failed, LinksRefused };

bool linksRefused(int error)
{
    // EPERM: no hard links on this file system (FAT, exFAT, ...) or protected_hardlinks.
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

std::optional<EntryProof> proofAt(int directoryFd, const QByteArray& name)
{
    return entryProofAt(directoryFd, name);
}

// Ends the step when it goes, unless told to leave it open for the next run's recovery.
// Given a journal, a step it cannot record is refused: no record, no two steps.
class RecordedStep {
public:
    RecordedStep(RenameJournal* journal, const JournalStep& step) : journal_(journal)
    {
        if (!journal_)
            return;
        // The id and whether there is one are kept apart: GCC 12 at -O2 takes the guarded
        // read of an optional's value here for a read of an uninitialised one.
        if (const std::optional<RenameJournal::StepId> id = journal_->isRecording() ? journal_->begin(step)
                                                                                    : std::nullopt) {
            id_ = *id;
            recorded_ = true;
        } else {
            journal_->noteTwoStepsRefused();
            refused_ = true;
        }
    }
    ~RecordedStep()
    {
        if (recorded_ && !leftOpen_)
            journal_->end(id_);
    }
    RecordedStep(const RecordedStep&) = delete;
    RecordedStep& operator=(const RecordedStep&) = delete;

    void notePlaceholder(const EntryProof& placeholder) const
    {
        if (recorded_)
            journal_->notePlaceholder(id_, placeholder);
    }
    void leaveOpen() { leftOpen_ = true; }
    bool refused() const { return refused_; }

private:
    RenameJournal* journal_;
    RenameJournal::StepId id_ = 0;
    bool recorded_ = false;
    bool refused_ = false;
    bool leftOpen_ = false;
};

// A folder can only ever replace an empty folder: rename() refuses to put a folder over
// anything else (ENOTDIR, ENOTEMPTY), whatever the file system. So a plain rename once the
// name is seen free risks no more than a placeholder would (an empty folder made in between),
// leaves nothing behind when the process dies, and works where renaming onto an existing
// folder is refused outright (FAT through FUSE answers EPERM).
Outcome moveFolder(int directoryFd, const QByteArray& from, const QByteArray& to)
{
    if (!isFreeName(directoryFd, to))
        return Outcome::Failed;
    return ::renameat(directoryFd, from.constData(), directoryFd, to.constData()) == 0 ? Outcome::Done
                                                                                       : Outcome::Failed;
}

// linkat fails with EEXIST when `to` exists, atomically, so nothing is ever replaced. The
// step is recorded first: a process that dies between the link and the removal of `from`
// leaves the file with both names, and the next run removes `from` by that record.
Outcome moveByHardLink(int directoryFd, const QByteArray& from, const QByteArray& to, RenameJournal* journal)
{
    const std::optional<EntryProof> entry = proofAt(directoryFd, from);
    if (!entry || S_ISDIR(entry->mode) || !isFreeName(directoryFd, to))
        return Outcome::Failed;
    JournalStep step{JournalStep::Kind::HardLinkMove, 0, *entry, from, to, privateAsideName(), std::nullopt};
    RecordedStep recorded(journal, step);
    if (recorded.refused())
        return Outcome::Failed;

    // Flags 0: a symbolic link is linked itself, never followed.
    if (::linkat(directoryFd, from.constData(), directoryFd, to.constData(), 0) != 0) {
        const int error = errno;
        // A link retransmitted over the network may answer EEXIST although it was made:
        // then `to` is the file, with one link more.
        // (`to` was free just before: the file under it is there by our link.)
        const std::optional<EntryProof> linked = proofAt(directoryFd, to);
        if (!linked || !linked->isSameEntryAs(*entry))
            return linksRefused(error) ? Outcome::LinksRefused : Outcome::Failed;
    }
    switch (removeNameOf(directoryFd, from, *entry, step.via)) {
    case Removal::Removed:
    case Removal::NotThatEntry: // saved over meanwhile: the file keeps `to`, the newcomer `from`
        return Outcome::Done;
    case Removal::Failed:
        break;
    }
    // `from` could not be removed. While it still names the file, our link goes again, so
    // the file is as it was; otherwise the file has `to` and the next run finishes the rest.
    if (namesEntry(directoryFd, from, *entry) && removeNameOf(directoryFd, to, *entry, step.via) == Removal::Removed)
        return Outcome::Failed;
    recorded.leaveOpen();
    return namesEntry(directoryFd, to, *entry) ? Outcome::Done : Outcome::Failed;
}

// Without RENAME_NOREPLACE and without hard links nothing makes "rename unless the target
// exists" atomic for a file. Claiming the target first with O_EXCL (which does fail
// atomically when it exists) shrinks the risk to one case: another process that itself
// renames or replaces onto `to` between our claim and our rename, whose entry our rename
// then replaces. The step is recorded before the claim, so a process that dies after it
// leaves a placeholder the next run removes by that record, the source untouched.
Outcome moveOntoPlaceholder(int directoryFd, const QByteArray& from, const QByteArray& to, RenameJournal* journal)
{
    const std::optional<EntryProof> entry = proofAt(directoryFd, from);
    if (!entry)
        return Outcome::Failed;
    if (S_ISDIR(entry->mode))
        return moveFolder(directoryFd, from, to);
    if (!isFreeName(directoryFd, to))
        return Outcome::Failed;
    JournalStep step{JournalStep::Kind::PlaceholderMove, 0, *entry, from, to, privateAsideName(), std::nullopt};
    RecordedStep recorded(journal, step);
    if (recorded.refused())
        return Outcome::Failed;

    const int fd = ::openat(directoryFd, to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            PlaceholderMode);
    if (fd < 0)
        return Outcome::Failed;
    // The identity it got as it was made, read through the descriptor that made it; the
    // name is looked at only to take the rest of the proof, and only while it still shows it.
    struct stat made {};
    const bool known = ::fstat(fd, &made) == 0;
    ::close(fd);
    const std::optional<EntryProof> placeholder = proofAt(directoryFd, to);
    if (!known || !placeholder || placeholder->inode != quint64(made.st_ino) || placeholder->size != 0) {
        // Gone or replaced already: without its proof on record nothing will ever remove it.
        recorded.leaveOpen();
        return Outcome::Failed;
    }
    recorded.notePlaceholder(*placeholder);

    if (namesEntry(directoryFd, to, *placeholder)) {
        const bool renamed = ::renameat(directoryFd, from.constData(), directoryFd, to.constData()) == 0;
        // An outcome reported badly is read off the names.
        if (renamed || (namesEntry(directoryFd, to, *entry) && isFreeName(directoryFd, from)))
            return Outcome::Done;
    }
    if (removeNameOf(directoryFd, to, *placeholder, step.via) == Removal::Failed)
        recorded.leaveOpen();
    return Outcome::Failed;
}

bool namesArePlain(const QByteArray& from, const QByteArray& to)
{
    return isPlainEntryName(from) && isPlainEntryName(to);
}

} // namespace

bool isPlainEntryName(const QByteArray& name)
{
    // Every rename of a run asks this of both its names: the C library's search is the fastest.
    const auto size = std::size_t(name.size());
    return size != 0 && !isDotOrDotDot(name) && !std::memchr(name.constData(), '/', size)
           && !std::memchr(name.constData(), '\0', size);
}

QByteArray privateAsideName()
{
    quint64 bits[2];
    QRandomGenerator::system()->fillRange(bits);
    return ".Varnex-aside-" + QByteArray::number(bits[0], 16).rightJustified(16, '0')
           + QByteArray::number(bits[1], 16).rightJustified(16, '0');
}

bool namesEntry(int directoryFd, const QByteArray& name, const EntryProof& entry)
{
    const std::optional<EntryProof> now = proofAt(directoryFd, name);
    return now && now->isSameEntryAs(entry);
}

bool isFreeName(int directoryFd, const QByteArray& name)
{
    struct stat info {};
    return isPlainEntryName(name) && ::fstatat(directoryFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0
           && errno == ENOENT;
}

bool removeAsideName(int directoryFd, const QByteArray& aside, const EntryProof& entry)
{
    if (!namesEntry(directoryFd, aside, entry))
        return isFreeName(directoryFd, aside);
    ::unlinkat(directoryFd, aside.constData(), 0);
    // Whatever unlinkat answered: gone is gone, still there is still there.
    return isFreeName(directoryFd, aside);
}

bool putBackAsideName(int directoryFd, const QByteArray& aside, const QByteArray& name, const EntryProof& entry)
{
    if (!namesEntry(directoryFd, aside, entry))
        return false;
    if (::linkat(directoryFd, aside.constData(), directoryFd, name.constData(), 0) == 0
        || namesEntry(directoryFd, name, entry))
        return removeAsideName(directoryFd, aside, entry);
    // No hard links here: a plain rename, once the name is seen free.
    if (linksRefused(errno) && isFreeName(directoryFd, name)
        && (::renameat(directoryFd, aside.constData(), directoryFd, name.constData()) == 0
            || namesEntry(directoryFd, name, entry)))
        return isFreeName(directoryFd, aside);
    return false;
}

Removal removeNameOf(int directoryFd, const QByteArray& name, const EntryProof& entry, const QByteArray& aside)
{
    if (!namesEntry(directoryFd, name, entry))
        return isFreeName(directoryFd, name) || proofAt(directoryFd, name) ? Removal::NotThatEntry : Removal::Failed;
    if (!isFreeName(directoryFd, aside))
        return Removal::Failed;
    ::renameat(directoryFd, name.constData(), directoryFd, aside.constData());
    const std::optional<EntryProof> moved = proofAt(directoryFd, aside);
    if (!moved)
        return namesEntry(directoryFd, name, entry) ? Removal::Failed : Removal::NotThatEntry;
    if (!moved->isSameEntryAs(entry)) {
        // Saved over between the look and the move: that entry gets its name back.
        putBackAsideName(directoryFd, aside, name, *moved);
        return Removal::NotThatEntry;
    }
    return removeAsideName(directoryFd, aside, entry) ? Removal::Removed : Removal::Failed;
}

bool renameNoReplaceFallback(int directoryFd, const QByteArray& from, const QByteArray& to, RenameJournal* journal)
{
    if (!namesArePlain(from, to))
        return false;
    const std::optional<EntryProof> source = proofAt(directoryFd, from);
    if (!source)
        return false;
    if (S_ISDIR(source->mode))
        return moveFolder(directoryFd, from, to) == Outcome::Done;
    switch (moveByHardLink(directoryFd, from, to, journal)) {
    case Outcome::Done:
        return true;
    case Outcome::Failed:
        return false;
    case Outcome::LinksRefused:
        break;
    }
    return moveOntoPlaceholder(directoryFd, from, to, journal) == Outcome::Done;
}

bool renameByHardLink(int directoryFd, const QByteArray& from, const QByteArray& to, RenameJournal* journal)
{
    return namesArePlain(from, to) && moveByHardLink(directoryFd, from, to, journal) == Outcome::Done;
}

bool renameOntoPlaceholder(int directoryFd, const QByteArray& from, const QByteArray& to, RenameJournal* journal)
{
    return namesArePlain(from, to) && moveOntoPlaceholder(directoryFd, from, to, journal) == Outcome::Done;
}

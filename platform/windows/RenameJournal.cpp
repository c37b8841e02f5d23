// The journal's Windows side: its file under the user's local application data, written
// with WriteFile at its end and made durable with FlushFileBuffers, the entries' proofs from
// GetFileInformationByHandle and the folder's key from its volume and file index. A rename is
// one call there (MoveFileExW), so only a renumbering's stays under temporary names and a
// group's moves are ever recorded.
#include "platform/RenameJournal.h"

#include "platform/ProgramFolders.h"
#include "platform/RenameJournalFile.h"
#include "platform/windows/WideNames.h"

#include <QCryptographicHash>
#include <windows.h>

namespace {

constexpr quint32 KindMask = 0170000; // the kind bits, as st_mode has them
constexpr quint32 Directory = 0040000;
constexpr quint32 RegularFile = 0100000;
constexpr quint32 Link = 0120000;

std::wstring wide(const QByteArray& path)
{
    return widePathOf(QString::fromUtf8(path));
}

QByteArray folderOf(const QByteArray& path)
{
    return path.left(std::max(path.lastIndexOf('/'), path.lastIndexOf('\\')));
}

bool isPlainFile(HANDLE file)
{
    const std::optional<BY_HANDLE_FILE_INFORMATION> info = fileInformation(file);
    return info && !(info->dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

bool writeWhole(HANDLE file, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        DWORD wrote = 0;
        if (!::WriteFile(file, bytes.constData() + done, DWORD(bytes.size() - done), &wrote, nullptr) || wrote == 0)
            return false;
        done += wrote;
    }
    return true;
}

} // namespace

namespace journalfile {

// The folder is the user's own by its access rights (local application data), which a run
// of another user cannot open.
QByteArray readOwn(const QByteArray& path, qint64 longest)
{
    const SystemHandle file = owning(::CreateFileW(wide(path).c_str(), GENERIC_READ,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                   OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    LARGE_INTEGER size{};
    if (!file.valid() || !isPlainFile(handleOf(file)) || !::GetFileSizeEx(handleOf(file), &size)
        || size.QuadPart > longest)
        return {};
    QByteArray bytes(qsizetype(size.QuadPart), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        if (!::ReadFile(handleOf(file), bytes.data() + done, DWORD(bytes.size() - done), &got, nullptr) || got == 0)
            break;
        done += got;
    }
    bytes.truncate(done);
    return bytes;
}

SystemHandle openOwn(const QByteArray& path, QString& whyNot)
{
    const QByteArray folder = folderOf(path);
    if (!makeOwnFolder(folder)) {
        whyNot = lastError(folder);
        return {};
    }
    SystemHandle file = owning(::CreateFileW(
        wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid() || !isPlainFile(handleOf(file))) {
        if (file.valid())
            ::SetLastError(ERROR_ACCESS_DENIED);
        whyNot = lastError(path);
        return {};
    }
    return file;
}

// Always at the end, as O_APPEND writes: a run nested in another one writes to the same file.
bool append(const SystemHandle& file, const QByteArray& bytes)
{
    LARGE_INTEGER none{};
    return ::SetFilePointerEx(handleOf(file), none, nullptr, FILE_END) && writeWhole(handleOf(file), bytes);
}

bool truncate(const SystemHandle& file, qint64 size)
{
    LARGE_INTEGER at{};
    at.QuadPart = size;
    return ::SetFilePointerEx(handleOf(file), at, nullptr, FILE_BEGIN) && ::SetEndOfFile(handleOf(file));
}

qint64 size(const SystemHandle& file)
{
    LARGE_INTEGER size{};
    return ::GetFileSizeEx(handleOf(file), &size) ? size.QuadPart : -1;
}

bool sync(const SystemHandle& file)
{
    return ::FlushFileBuffers(handleOf(file));
}

QString lastError(const QByteArray& path)
{
    const DWORD error = ::GetLastError();
    wchar_t* text = nullptr;
    ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString words = text ? QString::fromWCharArray(text).trimmed() : QString::number(error);
    ::LocalFree(text);
    return QString::fromUtf8(path) + QStringLiteral(": ") + words;
}

// NTFS journals its own names: a name made or renamed is durable with the file system's log,
// and a folder cannot be flushed without writing to it.
void syncFolderOf(const QByteArray&)
{
}

bool replace(const QByteArray& path, const QByteArray& aside, const QByteArray& bytes)
{
    {
        const SystemHandle file = owning(
            ::CreateFileW(wide(aside).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid())
            return false;
        if (!writeWhole(handleOf(file), bytes) || !::FlushFileBuffers(handleOf(file))) {
            ::DeleteFileW(wide(aside).c_str());
            return false;
        }
    }
    if (!::MoveFileExW(wide(aside).c_str(), wide(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ::DeleteFileW(wide(aside).c_str());
        return false;
    }
    return true;
}

void remove(const QByteArray& path)
{
    ::DeleteFileW(wide(path).c_str());
}

// Each user's records lie in that user's own local application data, which no other user
// reads, and Windows has no place all users' runs share: there is no mark.
QByteArray inFlightMarkFor(const QByteArray&)
{
    return {};
}

void setOwnMark(const QByteArray&)
{
}

void clearOwnMark(const QByteArray&)
{
}

} // namespace journalfile

bool EntryProof::isSameEntryAs(const EntryProof& other) const
{
    if (device != other.device || inode != other.inode || (mode & KindMask) != (other.mode & KindMask))
        return false;
    if ((bornSeconds || bornNanoseconds) && (other.bornSeconds || other.bornNanoseconds))
        return bornSeconds == other.bornSeconds && bornNanoseconds == other.bornNanoseconds;
    return modifiedSeconds == other.modifiedSeconds && modifiedNanoseconds == other.modifiedNanoseconds;
}

std::optional<EntryProof> entryProofAt(const Folder& folder, const QByteArray& name)
{
    const std::optional<BY_HANDLE_FILE_INFORMATION> info = isRecordableName(name) ? entryInformation(folder, name)
                                                                                  : std::nullopt;
    if (!info)
        return std::nullopt;
    EntryProof proof;
    proof.device = info->dwVolumeSerialNumber;
    proof.inode = (quint64(info->nFileIndexHigh) << 32) | info->nFileIndexLow;
    unixTimeOf(ticksOf(info->ftCreationTime), proof.bornSeconds, proof.bornNanoseconds);
    proof.mode = (info->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? Link
                 : (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)   ? Directory
                                                                         : RegularFile;
    proof.links = info->nNumberOfLinks;
    proof.size = (quint64(info->nFileSizeHigh) << 32) | info->nFileSizeLow;
    unixTimeOf(ticksOf(info->ftLastWriteTime), proof.modifiedSeconds, proof.modifiedNanoseconds);
    return proof;
}

// The volume's serial number and the folder's file index: the same for every path to the
// folder, and when its disk is plugged in again under another letter.
QByteArray folderJournalKey(const Folder& folder)
{
    const std::optional<BY_HANDLE_FILE_INFORMATION> info = fileInformation(handleOf(folder));
    if (!info)
        return {};
    const QByteArray identity = "volume " + QByteArray::number(quint32(info->dwVolumeSerialNumber), 16) + " index "
                                + QByteArray::number((quint64(info->nFileIndexHigh) << 32) | info->nFileIndexLow, 16);
    return QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex().left(32);
}

QByteArray RenameJournal::inFlightMarkOf(const Folder&)
{
    return {};
}

std::optional<QString> RenameJournal::anotherUsersStepsIn(const Folder&)
{
    return std::nullopt;
}

#include "platform/Registry.h"

#include "platform/RegFile.h"
#include "platform/Utf8Text.h"
#include "platform/posix/RegFileStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

ERegistryException::ERegistryException(const QString& message, const QString& valueName, StoreFileFault fault)
    : std::runtime_error(message.toStdString()), valueName_(valueName), fault_(std::move(fault))
{
}

QString ERegistryException::message() const
{
    return QString::fromStdString(what());
}

namespace {

constexpr QByteArrayView RootKey = "HKEY_CURRENT_USER";
// Another instance holds the lock only for one load or save.
constexpr auto LockPatience = 5000ms;

// "\SOFTWARE\Corvale\Varnex" as the file names it; empty when a part is empty or unprintable.
QByteArray fullKeyPath(const QString& keyPath)
{
    QByteArray path = RootKey.toByteArray();
    for (const QString& part : keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        for (const QChar c : part) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                return {};
        }
        path += '\\' + part.toUtf8();
    }
    return path;
}

// The key is opened with full access: a store file the user may read but not write cannot be
// opened at all. (Replacing it would need only the folder to be writable.)
bool userMayWrite(const QString& path)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0;
}

[[noreturn]] void fail(const char* message, const QString& name, const StoreFileFault& fault = {})
{
    throw ERegistryException(QString::fromLatin1(message).arg(name), name, fault);
}

StoreFileFault::Kind faultOfUnparsed(const QByteArray& bytes)
{
    return bytes.isEmpty() ? StoreFileFault::Kind::Empty : StoreFileFault::Kind::NotParsed;
}

} // namespace

// Writes are collected while the key is open and reach the file in one replacement: before
// the next read, and when the key closes. Should that replacement fail, the writes are
// replayed one replacement each, so the ones before the failing value stay and the error
// names that value, exactly as if every write had gone to the file at once.
struct Registry::Impl {
    struct PendingWrite {
        QString name;
        RegFile::Value value;
    };

    QString filePath;
    QByteArray storeFile; // the file behind filePath, found when the key is opened
    std::optional<RegFile::StoreLock> lock;
    std::optional<RegFile::Document> document; // set while the key is open, pending writes made
    QByteArray keyPath;
    bool keyPending = false; // the key is created by the next replacement
    std::vector<PendingWrite> pending;
    RegFile::Key keyBefore;       // the key as the file holds it, while writes are pending
    bool changed = false;         // a pending write changes what the file holds
    qsizetype documentBytes = -1; // serialize(*document).size(), when known
    StoreFileFault fault;         // why the key could not be opened, or the file that was set aside
    // A store file that could not be used, to be kept aside by the first save that replaces it.
    std::optional<RegFile::StoreFile> unusable;
    std::optional<StoreFileFault> replaced;

    void setFault(StoreFileFault::Kind kind) { fault = StoreFileFault{kind, filePath, {}}; }
    // The fault a failed write names: the file's own, else the file that could not be written.
    StoreFileFault writeFault() const
    {
        return fault.kind != StoreFileFault::Kind::None
                   ? fault
                   : StoreFileFault{StoreFileFault::Kind::Unwritable, filePath, {}};
    }

    const RegFile::Value& readable(const QString& name);
    const RegFile::Value* find(const QString& name) const
    {
        if (!document)
            return nullptr;
        const RegFile::Key* key = document->findKey(keyPath);
        return key ? RegFile::findValue(*key, name.toUtf8()) : nullptr;
    }

    bool save(const RegFile::Document& next)
    {
        // A file the reader would refuse must never be written: it would lock the user out.
        const QByteArray bytes = RegFile::serialize(next);
        if (bytes.size() > RegFile::MaxFileSize)
            return false;
        if (!unusable)
            return RegFile::replaceStoreFile(storeFile, bytes, *lock);
        const QByteArray copy = RegFile::keepCopyOfStore(storeFile, unusable->bytes, unusable->stamp);
        if (copy.isEmpty())
            return false;
        if (!RegFile::replaceStoreFile(storeFile, bytes, *lock)) {
            ::unlink(copy.constData()); // made a moment ago, of the file that stays
            return false;
        }
        unusable.reset();
        replaced = StoreFileFault{fault.kind, filePath, QFile::decodeName(copy)};
        fault = {};
        return true;
    }

    static bool holds(const RegFile::Key& key, const RegFile::Value& value)
    {
        const RegFile::Value* found = RegFile::findValue(key, value.name);
        return found && found->name == value.name && found->type == value.type && found->data == value.data;
    }

    void write(const QString& name, quint32 type, QByteArray data)
    {
        const QByteArray encodedName = name.toUtf8();
        if (!document || encodedName.contains('\n')) {
            flush();
            fail("Failed to set data for '%1'", name, document ? StoreFileFault() : fault);
        }
        // In place, with the one key it touches kept to put back: a copy of the whole
        // document for every write would cost the file's size each time.
        RegFile::Key& key = *document->findKey(keyPath);
        RegFile::Key before = key;
        RegFile::Value value{encodedName, type, std::move(data)};
        const bool changes = !holds(key, value);
        if (changes && documentBytes < 0)
            documentBytes = RegFile::serialize(*document).size();
        RegFile::setValue(key, value);
        // A write that would outgrow the store fails at once, as it would alone. The size
        // is kept up to date by the one key's change: serializing the whole document for
        // each value would cost the file's size every time.
        if (changes) {
            const qsizetype grown = documentBytes - RegFile::serializedSize(before, document->lineEnd)
                                    + RegFile::serializedSize(key, document->lineEnd);
            if (grown > RegFile::MaxFileSize) {
                key = std::move(before);
                flush();
                fail("Failed to set data for '%1'", name, writeFault());
            }
            documentBytes = grown;
        }
        if (pending.empty())
            keyBefore = std::move(before);
        changed |= changes;
        pending.push_back({name, std::move(value)});
    }

    void flush()
    {
        if (pending.empty() && !keyPending)
            return;
        documentBytes = -1; // a failed replacement below puts values back
        const std::vector<PendingWrite> writes = std::exchange(pending, {});
        const bool mustSave = changed || keyPending;
        changed = false;
        if (!mustSave || save(*document)) {
            keyPending = false;
            return;
        }
        if (writes.empty()) {
            // Only the key was to be created: as when it cannot be opened, nothing exists.
            keyPending = false;
            fault = writeFault();
            document.reset();
            return;
        }
        RegFile::Key& key = *document->findKey(keyPath);
        key = std::move(keyBefore);
        for (const PendingWrite& write : writes) {
            RegFile::Key stored = key;
            RegFile::setValue(key, write.value);
            if (!save(*document)) {
                key = std::move(stored);
                fail("Failed to set data for '%1'", write.name, writeFault());
            }
            keyPending = false;
        }
    }

    bool open(const QString& path, bool canCreate)
    {
        keyPath = fullKeyPath(path);
        if (keyPath.isEmpty())
            return false;
        const QString folder = QFileInfo(filePath).path();
        if (canCreate && !QDir().mkpath(folder)) {
            setFault(StoreFileFault::Kind::Unwritable);
            return false;
        }
        storeFile = RegFile::storeFileBehind(filePath);
        if (RegFile::isNoStoreFile(storeFile)) {
            setFault(StoreFileFault::Kind::Unreadable);
            return false;
        }
        bool heldByAnother = false;
        lock = RegFile::StoreLock::acquire(filePath, LockPatience, &heldByAnother);
        if (!lock) {
            setFault(heldByAnother ? StoreFileFault::Kind::Busy : StoreFileFault::Kind::Unwritable);
            return false;
        }
        RegFile::removeRecordedTemporary(storeFile, *lock);

        RegFile::StoreFile file = RegFile::readStoreFile(storeFile);
        std::optional<RegFile::Document> found;
        if (file.status == RegFile::StoreFile::Unreadable) {
            setFault(StoreFileFault::Kind::Unreadable);
            return false;
        }
        if (file.status == RegFile::StoreFile::Read && !userMayWrite(filePath)) {
            setFault(StoreFileFault::Kind::ReadOnly);
            return false;
        }
        if (file.status == RegFile::StoreFile::Read)
            found = RegFile::parse(file.bytes);
        else
            found = RegFile::Document();
        if (!found) {
            setFault(faultOfUnparsed(file.bytes));
            // Only a save may replace it, and only once it has kept what the file holds.
            if (!canCreate)
                return false;
            found = RegFile::Document();
            unusable = std::move(file);
        }
        if (!found->findKey(keyPath)) {
            if (!canCreate)
                return false;
            found->addKey(keyPath);
            keyPending = true;
        }
        document = std::move(found);
        documentBytes = -1;
        return true;
    }

    void close()
    {
        unusable.reset();
        pending.clear();
        keyPending = false;
        changed = false;
        documentBytes = -1;
        document.reset();
        lock.reset();
    }
};

Registry::Registry() : Registry(defaultFilePath())
{
}
Registry::Registry(QString filePath) : d(std::make_unique<Impl>())
{
    d->filePath = std::move(filePath);
}
// Writes still pending reach the file; there is no one left to tell of a failure.
Registry::~Registry()
{
    try {
        d->flush();
    } catch (const ERegistryException&) {
    }
    d->close();
}

QString Registry::defaultFilePath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Corvale/Varnex.reg");
}

bool Registry::OpenKey(const QString& keyPath, bool canCreate)
{
    CloseKey();
    d->fault = {};
    if (d->open(keyPath, canCreate))
        return true;
    CloseKey();
    return false;
}

void Registry::CloseKey()
{
    struct Closer {
        Impl& d;
        ~Closer() { d.close(); }
    } closer{*d};
    d->flush();
}

bool Registry::ValueExists(const QString& name) const
{
    return d->find(name) != nullptr;
}

// What every read starts with: the writes made so far reach the file, and the value must exist.
const RegFile::Value& Registry::Impl::readable(const QString& name)
{
    flush();
    const RegFile::Value* value = find(name);
    if (!value)
        fail("Failed to get data for '%1'", name);
    return *value;
}

QString Registry::ReadString(const QString& name)
{
    const RegFile::Value& value = d->readable(name);
    const QByteArray data = RegFile::programData(value);
    if (data.isEmpty())
        return QString();
    if (value.type != RegFile::RegSz && value.type != RegFile::RegExpandSz)
        fail("Invalid data type for '%1'", name);
    return losslessText(data.first(qsizetype(qstrnlen(data.constData(), size_t(data.size())))));
}

// A REG_DWORD shorter than 4 bytes reads with its missing high bytes as 0.
int Registry::ReadInteger(const QString& name)
{
    const RegFile::Value& value = d->readable(name);
    const QByteArray data = RegFile::programData(value);
    if (data.size() > 4)
        fail("Failed to get data for '%1'", name);
    if (value.type != RegFile::RegDword)
        fail("Invalid data type for '%1'", name);
    return int(RegFile::dwordNumber(data));
}

bool Registry::ReadBool(const QString& name)
{
    return ReadInteger(name) != 0;
}

void Registry::WriteString(const QString& name, const QString& value)
{
    d->write(name, RegFile::RegSz, losslessBytes(value) + '\0');
}

void Registry::WriteInteger(const QString& name, int value)
{
    d->write(name, RegFile::RegDword, RegFile::dwordData(quint32(value)));
}

void Registry::WriteBool(const QString& name, bool value)
{
    WriteInteger(name, value ? 1 : 0);
}

std::optional<StoreFileFault> Registry::replacedStore() const
{
    return d->replaced;
}

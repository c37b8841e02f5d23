// The settings store of the Windows build: the user's own registry, through the wide calls so
// that every folder name survives. The registry keeps each value itself, so the key is only
// a handle here: nothing is collected, nothing locked, and every write reaches the registry
// before the call returns. The file path of the Linux store names nothing on Windows and is
// not used.
#include "platform/Registry.h"

#include <QByteArray>
#include <utility>
#include <windows.h>

ERegistryException::ERegistryException(const QString& message, const QString& valueName, StoreFileFault fault)
    : std::runtime_error(message.toStdString()), valueName_(valueName), fault_(std::move(fault))
{
}

QString ERegistryException::message() const
{
    return QString::fromStdString(what());
}

namespace {

[[noreturn]] void fail(const char* message, const QString& name)
{
    throw ERegistryException(QString::fromLatin1(message).arg(name), name);
}

const wchar_t* wide(const QString& text)
{
    return reinterpret_cast<const wchar_t*>(text.utf16());
}

// A name with a NUL in it would reach the registry cut short, as another value's name.
bool sayable(const QString& name)
{
    return !name.contains(QChar(u'\0'));
}

struct StoredValue {
    DWORD type = REG_NONE;
    QByteArray data;
};

// The size the registry's 8-bit calls would give: a text counts its bytes in the system's code
// page there. A text read as a number is told apart by that size, so that it fails with the
// same message as it does for every 8-bit program ("1" is of the wrong type; "1234", larger
// than a number, cannot be read as one).
qsizetype eightBitSize(const StoredValue& value)
{
    const int units = int(value.data.size() / 2);
    if ((value.type != REG_SZ && value.type != REG_EXPAND_SZ && value.type != REG_MULTI_SZ) || units == 0)
        return value.data.size();
    return WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(value.data.constData()), units, nullptr, 0,
                               nullptr, nullptr);
}

} // namespace

struct Registry::Impl {
    HKEY key = nullptr;

    void close()
    {
        if (key)
            RegCloseKey(key);
        key = nullptr;
    }

    // The value as the registry holds it, or the read's error.
    StoredValue read(const QString& name) const
    {
        if (!key || !sayable(name))
            fail("Failed to get data for '%1'", name);
        StoredValue value;
        DWORD size = 0;
        LSTATUS status = RegQueryValueExW(key, wide(name), nullptr, &value.type, nullptr, &size);
        // Another program may change the value between the size and the data.
        for (int attempt = 0; status == ERROR_SUCCESS && attempt < 4; ++attempt) {
            value.data.resize(qsizetype(size));
            DWORD read = size;
            status = RegQueryValueExW(key, wide(name), nullptr, &value.type,
                                      reinterpret_cast<BYTE*>(value.data.data()), &read);
            if (status == ERROR_SUCCESS) {
                value.data.truncate(qsizetype(read));
                return value;
            }
            if (status == ERROR_MORE_DATA) {
                size = read;
                status = ERROR_SUCCESS;
            }
        }
        fail("Failed to get data for '%1'", name);
    }

    void write(const QString& name, DWORD type, const void* data, DWORD size)
    {
        if (!key || !sayable(name)
            || RegSetValueExW(key, wide(name), 0, type, static_cast<const BYTE*>(data), size) != ERROR_SUCCESS)
            fail("Failed to set data for '%1'", name);
    }
};

Registry::Registry() : d(std::make_unique<Impl>())
{
}

Registry::Registry(QString) : Registry()
{
}

Registry::~Registry()
{
    d->close();
}

QString Registry::defaultFilePath()
{
    return QStringLiteral("HKEY_CURRENT_USER");
}

bool Registry::OpenKey(const QString& keyPath, bool canCreate)
{
    CloseKey();
    // "\SOFTWARE\Corvale\Varnex": the leading backslash says it starts at the root.
    QString path = keyPath;
    while (path.startsWith(QLatin1Char('\\')))
        path.remove(0, 1);
    if (!sayable(path))
        return false;
    LSTATUS status;
    if (canCreate) {
        status = RegCreateKeyExW(HKEY_CURRENT_USER, wide(path), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                 nullptr, &d->key, nullptr);
    } else {
        status = RegOpenKeyExW(HKEY_CURRENT_USER, wide(path), 0, KEY_ALL_ACCESS, &d->key);
    }
    if (status != ERROR_SUCCESS)
        d->key = nullptr;
    return d->key != nullptr;
}

void Registry::CloseKey()
{
    d->close();
}

// Whatever its type and size.
bool Registry::ValueExists(const QString& name) const
{
    return d->key && sayable(name)
           && RegQueryValueExW(d->key, wide(name), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

QString Registry::ReadString(const QString& name)
{
    const StoredValue value = d->read(name);
    if (value.data.isEmpty())
        return QString();
    if (value.type != REG_SZ && value.type != REG_EXPAND_SZ)
        fail("Invalid data type for '%1'", name);
    // UTF-16 text that ends at its first NUL; an odd last byte is no character.
    const auto* units = reinterpret_cast<const char16_t*>(value.data.constData());
    const qsizetype count = value.data.size() / 2;
    qsizetype length = 0;
    while (length < count && units[length] != u'\0')
        ++length;
    return QString(reinterpret_cast<const QChar*>(units), length);
}

// A REG_DWORD shorter than 4 bytes reads with its missing high bytes as 0.
int Registry::ReadInteger(const QString& name)
{
    const StoredValue value = d->read(name);
    if (eightBitSize(value) > 4)
        fail("Failed to get data for '%1'", name);
    if (value.type != REG_DWORD)
        fail("Invalid data type for '%1'", name);
    quint32 number = 0;
    for (qsizetype i = 0; i < value.data.size(); ++i)
        number |= quint32(quint8(value.data[i])) << (8 * i);
    return int(number);
}

bool Registry::ReadBool(const QString& name)
{
    return ReadInteger(name) != 0;
}

void Registry::WriteString(const QString& name, const QString& value)
{
    // With its closing NUL, as every REG_SZ is stored.
    d->write(name, REG_SZ, value.utf16(), DWORD((value.size() + 1) * sizeof(char16_t)));
}

void Registry::WriteInteger(const QString& name, int value)
{
    const quint32 number = quint32(value);
    const quint8 bytes[4] = {quint8(number), quint8(number >> 8), quint8(number >> 16), quint8(number >> 24)};
    d->write(name, REG_DWORD, bytes, sizeof bytes);
}

void Registry::WriteBool(const QString& name, bool value)
{
    WriteInteger(name, value ? 1 : 0);
}

// The registry has no file of its own to set aside.
std::optional<StoreFileFault> Registry::replacedStore() const
{
    return std::nullopt;
}

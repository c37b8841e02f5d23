#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

// What is wrong with the store file itself, where that is why the key cannot be opened or
// written: the program's own error messages name only a value, so this names the file.
struct StoreFileFault {
    enum class Kind {
        None,
        Empty,      // a file of 0 bytes
        NotParsed,  // not a store file the reader accepts
        Unreadable, // cannot be read, too large, or not a regular file
        ReadOnly,   // the user may read it but not write it
        Busy,       // another instance holds its lock for too long
        Unwritable, // it, or its folder, cannot be written
    };
    Kind kind = Kind::None;
    QString file;     // the store file, as the user named it
    QString keptCopy; // where what it held was kept, when a save replaced it
};

// The store's own error. Its message is shown to the user as it stands.
class ERegistryException : public std::runtime_error {
public:
    explicit ERegistryException(const QString& message, const QString& valueName = QString(),
                                StoreFileFault fault = {});
    QString message() const;
    // The value the error is about.
    QString valueName() const { return valueName_; }
    // What is wrong with the file, when that is the cause.
    const StoreFileFault& storeFault() const { return fault_; }

private:
    QString valueName_;
    StoreFileFault fault_;
};

// Per-user store shaped like the Windows registry: a key holds typed values (REG_SZ,
// REG_EXPAND_SZ, REG_DWORD, and any other type kept as raw bytes). It lives in one
// regedit-format text file per user. A key is open only between OpenKey and CloseKey, and
// the store is locked against other instances for that time (a second Registry opening
// the store meanwhile, even in the same process, waits for it). The writes made between
// two reads reach the file together, in one atomic replacement, before the next read and at
// CloseKey; a failure still keeps the writes made before the failing one and raises that
// one's error, and it is raised no later than the next read or CloseKey. A file that cannot
// be read or parsed is never written over: a save replaces an empty or unparsable file of
// the user's only after keeping what it held beside it (see replacedStore()), and every other
// such file stays as it is, the errors naming it.
class Registry {
public:
    Registry(); // the per-user file, see defaultFilePath()
    explicit Registry(QString filePath);
    ~Registry(); // closes the key, quietly
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // ${XDG_CONFIG_HOME:-$HOME/.config}/Corvale/Varnex.reg
    static QString defaultFilePath();

    // keyPath as "\SOFTWARE\Corvale\Varnex" (under HKEY_CURRENT_USER). False when the key
    // cannot be opened: then no value exists and every write fails.
    bool OpenKey(const QString& keyPath, bool canCreate);
    void CloseKey(); // throws the error of a pending write

    bool ValueExists(const QString& name) const;
    QString ReadString(const QString& name); // REG_SZ or REG_EXPAND_SZ, unexpanded
    int ReadInteger(const QString& name);    // REG_DWORD only
    bool ReadBool(const QString& name);      // an integer that is not 0
    void WriteString(const QString& name, const QString& value);
    void WriteInteger(const QString& name, int value);
    void WriteBool(const QString& name, bool value);

    // Set once a save has replaced a store file that could not be used (empty, or not a store
    // file), keeping what it held: what was wrong, and where the copy lies.
    std::optional<StoreFileFault> replacedStore() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <optional>

// The regedit export format ("Windows Registry Editor Version 5.00") as a document of keys
// and typed values. Parsing is a pure function over bytes: it never touches the file system.
//
// Value data is held as the program's 8-bit interface sees it, except where regedit keeps
// UTF-16LE in the file (hex(2), hex(7)): programData() converts those. Quoted text is
// REG_SZ whose data is the text's bytes and one NUL; any REG_SZ that the quoted form cannot
// hold exactly is written as hex(1) with its bytes unchanged.
namespace RegFile {

enum ValueType : quint32 {
    RegNone = 0,
    RegSz = 1,
    RegExpandSz = 2,
    RegBinary = 3,
    RegDword = 4,
    RegMultiSz = 7,
};

// A store file larger than this is refused as unreadable: the program's own is tiny.
inline constexpr qsizetype MaxFileSize = qsizetype{4} * 1024 * 1024;

struct Value {
    QByteArray name; // empty for the key's default value ("@")
    quint32 type = RegSz;
    QByteArray data;
    friend bool operator==(const Value&, const Value&) = default;
};

// One value, or one blank or comment line, with the lines it was read from. Lines found in
// a file are written back unchanged until the value is replaced.
struct Entry {
    std::optional<Value> value;
    QList<QByteArray> sourceLines;
};

struct Key {
    QByteArray path; // as "HKEY_CURRENT_USER\SOFTWARE\Corvale\Varnex"
    QList<Entry> entries;
};

struct Document {
    QList<QByteArray> preamble; // blank and comment lines between the header and the first key
    QList<Key> keys;
    QByteArray lineEnd = "\r\n"; // as found in the file

    // Null when missing. Names and paths compare without regard to case, as the registry does.
    // Each key's path is case-folded once, into an index kept up to date as keys are added.
    Key* findKey(QByteArrayView path);
    const Key* findKey(QByteArrayView path) const;
    Key& addKey(const QByteArray& path);

private:
    qsizetype indexOf(QByteArrayView path) const;
    mutable QHash<QByteArray, qsizetype> keyIndex_; // folded path -> position in keys
    mutable qsizetype indexedKeys_ = 0;             // keys[0, indexedKeys_) are in keyIndex_
};

const Value* findValue(const Key& key, QByteArrayView name);
// Replaces the value of that name in place (keeping its spelling), or adds it after the
// key's last value.
void setValue(Key& key, Value value);

bool sameName(QByteArrayView a, QByteArrayView b);

// Empty when the bytes are not a store file this reader accepts: no header, a syntax
// error, a duplicate key or value, or more than MaxFileSize bytes.
std::optional<Document> parse(QByteArrayView bytes);

QByteArray serialize(const Document& document);
// The bytes one key takes in serialize()'s output, for a document with that line end: a
// change to one key changes the file's size by the change of this alone.
qsizetype serializedSize(const Key& key, QByteArrayView lineEnd);

// The value's data as the program's 8-bit interface reads it: UTF-16LE text of hex(2)
// and hex(7) values becomes UTF-8 (an odd last byte or a lone surrogate reads as U+FFFD).
QByteArray programData(const Value& value);

// REG_DWORD data: the number's four bytes, least significant first.
QByteArray dwordData(quint32 number);
// Data of at most four bytes as a REG_DWORD reads it: missing high bytes count as 0.
quint32 dwordNumber(QByteArrayView data);

} // namespace RegFile

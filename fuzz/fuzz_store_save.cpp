// libFuzzer target over what a save does to a store file: read it, set the five values the
// program writes, write it, read it back. The input is the store file; the five values are
// taken from its bytes too. A save must keep every other key, value and line exactly as it
// found them, the values it wrote must read back as written, and a file the reader refuses
// must be left byte for byte.
//
// The store goes through the real Registry and its file, in a scratch folder on a RAM disk
// where there is one (VARNEX_FUZZ_DIR, else /dev/shm, else the temporary folder).

#include "platform/RegFile.h"
#include "platform/Registry.h"
#include "platform/Utf8Text.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

const QByteArray ProgramKey = "HKEY_CURRENT_USER\\SOFTWARE\\Corvale\\Varnex";
const QString KeyPath = QStringLiteral("\\SOFTWARE\\Corvale\\Varnex");
const char* const WrittenNames[] = {"Dir", "Ext", "Separator", "SeparatorEnable", "Language"};

[[noreturn]] void finding(const char* what)
{
    std::fprintf(stderr, "store save: %s\n", what);
    std::abort();
}

QString scratchRoot()
{
    const QByteArray chosen = qgetenv("VARNEX_FUZZ_DIR");
    if (!chosen.isEmpty())
        return QFile::decodeName(chosen);
    return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
}

const QString& storePath()
{
    static const std::unique_ptr<QTemporaryDir> folder = std::make_unique<QTemporaryDir>(
        scratchRoot() + QStringLiteral("/varnex-fuzz-XXXXXX"));
    static const QString path = folder->filePath(QStringLiteral("Varnex.reg"));
    return path;
}

void writeFile(const QByteArray& bytes)
{
    QFile file(storePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        finding("cannot write the scratch store");
}

QByteArray readFile()
{
    QFile file(storePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool isWritten(const RegFile::Value& value)
{
    for (const char* name : WrittenNames) {
        if (RegFile::sameName(value.name, name))
            return true;
    }
    return false;
}

// Every entry but the five written values, in order: values whole, other lines as read.
struct Kept {
    QByteArray path;
    QList<RegFile::Value> values;
    QList<QList<QByteArray>> otherLines;
    friend bool operator==(const Kept&, const Kept&) = default;
};

// A line's end is the document's: a stray carriage return before it in a file of mixed
// line ends is not kept, and is no part of any value.
QList<QByteArray> withoutLineEnds(QList<QByteArray> lines)
{
    for (QByteArray& line : lines) {
        while (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

QList<Kept> keptParts(const RegFile::Document& document)
{
    QList<Kept> kept;
    for (const RegFile::Key& key : document.keys) {
        Kept part{key.path, {}, {}};
        const bool program = RegFile::sameName(key.path, ProgramKey);
        for (const RegFile::Entry& entry : key.entries) {
            if (entry.value && !(program && isWritten(*entry.value)))
                part.values.append(*entry.value);
            else if (!entry.value && !program)
                part.otherLines.append(withoutLineEnds(entry.sourceLines));
        }
        kept.append(part);
    }
    return kept;
}

// The five values, made of the input's own bytes so that the fuzzer steers them too.
struct Written {
    QString dir, ext, separator;
    bool separatorEnable = false;
    int language = 0;
};

// A text of the window holds no NUL (a folder's name cannot).
QString windowText(const QByteArray& bytes)
{
    return utf8Text(bytes).remove(QChar(0));
}

Written writtenFrom(const QByteArray& input)
{
    Written values;
    values.dir = windowText(input.left(48));
    values.ext = windowText(input.right(6));
    values.separator = windowText(input.mid(input.size() / 2, 1));
    values.separatorEnable = input.size() % 2 == 1;
    values.language = int(input.size() % 3) - 1;
    return values;
}

// Only what was written is read: a value the save never reached may hold anything.
void verifyWrittenValues(int written, const Written& values)
{
    Registry registry(storePath());
    if (written > 0 && !registry.OpenKey(KeyPath, false))
        finding("the saved store cannot be opened again");
    const bool same[] = {
        written <= 0 || registry.ReadString(QStringLiteral("Dir")) == values.dir,
        written <= 1 || registry.ReadString(QStringLiteral("Ext")) == values.ext,
        written <= 2 || registry.ReadString(QStringLiteral("Separator")) == values.separator,
        written <= 3 || registry.ReadBool(QStringLiteral("SeparatorEnable")) == values.separatorEnable,
        written <= 4 || registry.ReadInteger(QStringLiteral("Language")) == values.language,
    };
    for (const bool readBack : same) {
        if (!readBack)
            finding("a written value does not read back as written");
    }
}

// The copies a save keeps of a store it could not read before it replaces it.
QStringList keptCopies()
{
    const QFileInfo store(storePath());
    return store.dir().entryList({store.fileName() + QStringLiteral(".bak*")}, QDir::Files | QDir::Hidden);
}

void removeKeptCopies()
{
    QDir folder = QFileInfo(storePath()).dir();
    for (const QString& copy : keptCopies())
        folder.remove(copy);
}

bool aKeptCopyHolds(const QByteArray& bytes)
{
    const QDir folder = QFileInfo(storePath()).dir();
    for (const QString& copy : keptCopies()) {
        QFile file(folder.filePath(copy));
        if (file.open(QIODevice::ReadOnly) && file.readAll() == bytes)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<RegFile::Document> before = RegFile::parse(input);
    removeKeptCopies();
    writeFile(input);
    const Written values = writtenFrom(input);

    int written = 0;
    {
        Registry registry(storePath());
        if (registry.OpenKey(KeyPath, true)) {
            try {
                registry.WriteString(QStringLiteral("Dir"), values.dir);
                ++written;
                registry.WriteString(QStringLiteral("Ext"), values.ext);
                ++written;
                registry.WriteString(QStringLiteral("Separator"), values.separator);
                ++written;
                registry.WriteBool(QStringLiteral("SeparatorEnable"), values.separatorEnable);
                ++written;
                registry.WriteInteger(QStringLiteral("Language"), values.language);
                ++written;
            } catch (const ERegistryException&) {
                // A write that would outgrow the store fails; the ones before it stay.
            }
        } else if (before && before->findKey(ProgramKey)) {
            finding("a store the reader accepts could not be opened");
        }
    }

    const QByteArray after = readFile();
    if (!before) {
        // A store the reader refuses is left as it was, or replaced by one of the save's own
        // once a copy of what it held is kept beside it.
        if (after == input)
            return 0;
        if (!aKeptCopyHolds(input))
            finding("a store the reader refuses was written over without a copy kept");
        if (!RegFile::parse(after))
            finding("the store that replaced a refused one does not parse");
        verifyWrittenValues(written, values);
        return 0;
    }
    const std::optional<RegFile::Document> reread = RegFile::parse(after);
    if (!reread)
        finding("the saved store does not parse");

    QList<Kept> expected = keptParts(*before);
    QList<Kept> actual = keptParts(*reread);
    if (!before->findKey(ProgramKey) && written > 0) {
        // The save added the program's key, last.
        if (actual.isEmpty() || !RegFile::sameName(actual.last().path, ProgramKey))
            finding("the program's key was not added last");
        actual.removeLast();
        // ... set apart from the key before it by a blank line, as regedit writes it.
        if (!actual.isEmpty() && !expected.isEmpty()
            && actual.last().otherLines.size() == expected.last().otherLines.size() + 1
            && actual.last().otherLines.last() == QList<QByteArray>{QByteArray()})
            actual.last().otherLines.removeLast();
    }
    QList<QByteArray> preamble = withoutLineEnds(reread->preamble);
    if (before->keys.isEmpty() && preamble.size() == before->preamble.size() + 1 && preamble.last().isEmpty())
        preamble.removeLast();
    if (actual != expected || preamble != withoutLineEnds(before->preamble) || reread->lineEnd != before->lineEnd)
        finding("a key, value or line the save does not own changed");

    verifyWrittenValues(written, values);
    return 0;
}

/*
 * Reads registry export text into a Document and writes a Document back as such text. parse()
 * turns the bytes into UTF-8, cuts them into lines and hands these to Parser, which fills keys and
 * entries or rejects the whole text at the first line it cannot read. An entry that was read keeps
 * its source lines, and serialize() repeats those; an entry made by setValue() has none and is
 * formatted from its value. Keys and values are compared through foldedName(), which the index
 * behind Document::findKey() and the duplicate checks also use.
 */
#include "platform/RegFile.h"

#include "platform/Utf8Text.h"

#include <QString>
#include <QStringDecoder>
#include <QUtf8StringView>
#include <algorithm>
#include <set>

namespace RegFile {

namespace {

constexpr QByteArrayView Header = "Windows Registry Editor Version 5.00";
// A U+FEFF that begins a text is one of its characters: the decoder must not drop it as a
// byte order mark.
constexpr auto TextAsWritten = QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom;
// Tested after a comma is added, so lines run slightly past it: a continuation line has 2 blanks
// and 25 bytes of 3 characters, 77 in all, then the backslash.
constexpr qsizetype WrapColumn = 76;

bool isBlank(char c)
{
    // A carriage return counts as blank, so one that splitLines() leaves behind, where a line ends
    // in two, does not disturb the parsing.
    return c == ' ' || c == '\t' || c == '\r';
}

QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// 1 to 8 hex digits, the whole view.
std::optional<quint32> parseHexNumber(QByteArrayView digits)
{
    // Eight digits fill the 32 bits exactly; a ninth would push the first one out unnoticed.
    if (digits.isEmpty() || digits.size() > 8)
        return std::nullopt;
    quint32 number = 0;
    for (const char c : digits) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return std::nullopt;
        // Example: "1f" gives 1, then 1 << 4 | 15 = 31.
        number = number << 4 | quint32(digit);
    }
    return number;
}

bool startsWithNoCase(QByteArrayView text, QByteArrayView prefix)
{
    return text.size() >= prefix.size() && text.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

// A quoted text at text[pos], with \\ and \" as its only escapes; pos moves past it.
std::optional<QByteArray> parseQuoted(QByteArrayView text, qsizetype& pos)
{
    // pos must stand on the opening quote. After a failure it is left somewhere inside the text
    // and means nothing.
    if (pos >= text.size() || text[pos] != '"')
        return std::nullopt;
    QByteArray out;
    for (++pos; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        if (c == '\\') {
            if (pos + 1 >= text.size() || (text[pos + 1] != '\\' && text[pos + 1] != '"'))
                return std::nullopt;
            ++pos;
        }
        // Reads text[pos] and not c: after an escape, pos has moved on to the escaped character.
        out.append(text[pos]);
    }
    // The line ended before the closing quote; a quoted text cannot run on to the next line.
    return std::nullopt;
}

// Two digits per byte, blanks allowed around them: "0d, 0A" gives the bytes 13 and 10. An empty
// list is valid and gives empty data, but a trailing comma leaves an empty token and fails.
std::optional<QByteArray> parseHexList(QByteArrayView list)
{
    QByteArray data;
    list = trimmed(list);
    if (list.isEmpty())
        return data;
    // Three characters a byte, with no comma after the last: "aa,bb,cc" has 8, and 8 / 3 + 1 = 3.
    data.reserve(list.size() / 3 + 1);
    qsizetype start = 0;
    while (true) {
        qsizetype comma = list.indexOf(',', start);
        const QByteArrayView token = trimmed(list.sliced(start, (comma < 0 ? list.size() : comma) - start));
        if (token.size() != 2 || hexDigit(token[0]) < 0 || hexDigit(token[1]) < 0)
            return std::nullopt;
        data.append(char(hexDigit(token[0]) << 4 | hexDigit(token[1])));
        if (comma < 0)
            return data;
        start = comma + 1;
    }
}

// The form in which names are compared, not one to show or write. The first letter tells folded
// text ('u') from raw bytes ('b'): a name that is not valid UTF-8 equals only the very same bytes.
// ASCII names share the 'u' with other text, because a non-ASCII letter may fold to an ASCII one,
// as the Kelvin sign does to k.
QByteArray foldedName(QByteArrayView name)
{
    // Most names are ASCII, whose case folding is plain lowering: no detour through UTF-16.
    if (std::all_of(name.begin(), name.end(), [](char c) { return uchar(c) < 0x80; })) {
        QByteArray folded = 'u' + name.toByteArray();
        for (char& c : folded) {
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        }
        return folded;
    }
    if (QUtf8StringView(name).isValidUtf8())
        return 'u' + utf8Text(name).toCaseFolded().toUtf8();
    return 'b' + name.toByteArray();
}

bool validKeyPath(QByteArrayView path)
{
    // In the registry file format a '-' after the bracket asks for the key to be deleted, which a
    // Document has no way to hold.
    if (path.isEmpty() || path.front() == '-')
        return false;
    for (qsizetype i = 0; i < path.size(); ++i) {
        // A backslash needs a name on both sides, so one at the start or end, or two in a row, is
        // refused.
        if (path[i] == '\\' && (i == 0 || i + 1 == path.size() || path[i + 1] == '\\'))
            return false;
    }
    return true;
}

// The bytes as UTF-8 text lines: a UTF-16LE file (as regedit exports) is converted, a
// UTF-8 byte order mark dropped.
std::optional<QByteArray> asUtf8(QByteArrayView bytes)
{
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder decoder(QStringDecoder::Utf16LE, TextAsWritten);
        const QString text = decoder.decode(bytes.sliced(2));
        // An unpaired surrogate has no UTF-8 form: the file could not be written back as
        // it was read, so it is not read at all.
        if (decoder.hasError() || !QStringView(text).isValidUtf16())
            return std::nullopt;
        return text.toUtf8();
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    // Not checked for valid UTF-8: other bytes pass through, and foldedName() and quotable() have
    // their own branch for them.
    return bytes.toByteArray();
}

// The lines are views into `text`, which must outlive them. A newline at the very end starts no
// further line.
QList<QByteArrayView> splitLines(QByteArrayView text, bool& crlf)
{
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    crlf = true;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        QByteArrayView line = text.sliced(start, end - start);
        // The first line alone decides for the whole file, so mixed line ends become uniform on
        // writing. A single line without a newline counts as CRLF.
        if (lines.isEmpty())
            crlf = end == text.size() || line.endsWith('\r');
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(line);
        start = end + 1;
    }
    return lines;
}

// Good for one run. index_ is shared: run() steps it line by line, and parseHexData() moves it
// further over the continuation lines it takes in.
class Parser {
public:
    explicit Parser(QList<QByteArrayView> lines) : lines_(std::move(lines)) {}

    std::optional<Document> run(Document document)
    {
        // The header is compared with its case; only blanks around it are forgiven.
        if (lines_.isEmpty() || trimmed(lines_[0]) != Header)
            return std::nullopt;
        for (index_ = 1; index_ < lines_.size(); ++index_) {
            if (!readLine(document))
                return std::nullopt;
        }
        return document;
    }

private:
    // The current line into `document`; false where the file is no store.
    bool readLine(Document& document)
    {
        const QByteArrayView line = lines_[index_];
        const QByteArrayView text = trimmed(line);
        if (text.isEmpty() || text.front() == ';') {
            // Blank lines and comments become entries without a value, kept untrimmed, so that
            // they are written back in their place. Those above the first key have no key to
            // belong to and go to the preamble.
            Entry entry{std::nullopt, {line.toByteArray()}};
            if (document.keys.isEmpty())
                document.preamble.append(entry.sourceLines.front());
            else
                document.keys.last().entries.append(std::move(entry));
            return true;
        }
        if (text.front() == '[')
            return readKey(document, text);
        if (text.front() == '"' || text.front() == '@')
            return readValue(document, text);
        return false;
    }

    bool readKey(Document& document, QByteArrayView text)
    {
        if (text.size() < 2 || text.back() != ']')
            return false;
        const QByteArrayView path = text.sliced(1, text.size() - 2);
        // A key that appears twice, even in different case, rejects the file: lookups would reach
        // only the first of the two.
        if (!validKeyPath(path) || document.findKey(path))
            return false;
        document.keys.append(Key{path.toByteArray(), {}});
        // Value names are unique within their key only; without this, a second key could not reuse
        // a name of the first.
        valueNames_.clear();
        return true;
    }

    bool readValue(Document& document, QByteArrayView text)
    {
        if (document.keys.isEmpty())
            return false;
        std::optional<Entry> entry = parseValue(text);
        // The default value '@' has an empty name, so it takes part in this check like the others,
        // and "" names the same value.
        if (!entry || !valueNames_.insert(foldedName(entry->value->name)).second)
            return false;
        document.keys.last().entries.append(std::move(*entry));
        return true;
    }

    // The value on the current line, and on the lines its hex list continues on.
    std::optional<Entry> parseValue(QByteArrayView text)
    {
        Entry entry;
        entry.sourceLines.append(lines_[index_].toByteArray());
        Value value;
        qsizetype pos = 0;
        if (text.front() == '@') {
            pos = 1;
        } else {
            std::optional<QByteArray> name = parseQuoted(text, pos);
            if (!name)
                return std::nullopt;
            value.name = std::move(*name);
        }
        // Blanks are allowed on both sides of the '='.
        const QByteArrayView rest = trimmed(text.sliced(pos));
        if (!rest.startsWith('=') || !parseData(trimmed(rest.sliced(1)), entry, value))
            return std::nullopt;
        entry.value = std::move(value);
        return entry;
    }

    // What follows the "=": a string, a dword or a hex list.
    bool parseData(QByteArrayView rest, Entry& entry, Value& value)
    {
        if (rest.startsWith('"')) {
            qsizetype end = 0;
            std::optional<QByteArray> data = parseQuoted(rest, end);
            // Only blanks may follow the closing quote.
            if (!data || !trimmed(rest.sliced(end)).isEmpty())
                return false;
            value.type = RegSz;
            value.data = std::move(*data);
            // The quoted form does not show the terminating zero; it is added here, and quotable()
            // expects it when the value is written.
            value.data += '\0';
            return true;
        }
        if (startsWithNoCase(rest, "dword:")) {
            const std::optional<quint32> number = parseHexNumber(trimmed(rest.sliced(6)));
            if (!number)
                return false;
            value.type = RegDword;
            value.data = dwordData(*number);
            return true;
        }
        if (startsWithNoCase(rest, "hex"))
            return parseHexData(rest.sliced(3), entry, value);
        return false;
    }

    // ":" or "(type):" and the list, continued on the next line while a line ends in a backslash.
    bool parseHexData(QByteArrayView rest, Entry& entry, Value& value)
    {
        // A plain "hex:" means binary; a type in parentheses, itself a hex number, replaces it
        // below.
        value.type = RegBinary;
        if (rest.startsWith('(')) {
            const qsizetype close = rest.indexOf(')');
            // For "(7):" the closing parenthesis is at 2, so sliced(1, 1) is "7".
            const std::optional<quint32> type = close < 0 ? std::nullopt : parseHexNumber(rest.sliced(1, close - 1));
            if (!type)
                return false;
            value.type = *type;
            rest = rest.sliced(close + 1);
        }
        if (!rest.startsWith(':'))
            return false;
        // A copy, since the list is joined from several lines. Its end is already trimmed, so
        // blanks after a backslash do not hide the continuation.
        QByteArray list = rest.sliced(1).toByteArray();
        while (list.endsWith('\\')) {
            list.chop(1);
            // Advancing index_ also keeps run() from reading the continuation as a line of its
            // own. A backslash on the last line has nothing to continue with and fails.
            if (++index_ >= lines_.size())
                return false;
            entry.sourceLines.append(lines_[index_].toByteArray());
            list.append(trimmed(lines_[index_]));
        }
        std::optional<QByteArray> data = parseHexList(list);
        if (!data)
            return false;
        value.data = std::move(*data);
        return true;
    }

    QList<QByteArrayView> lines_;
    qsizetype index_ = 0;
    std::set<QByteArray> valueNames_;
};

// Whether the value can be written as quoted text and read back to the same bytes. It must end in
// a zero, which is cut off; any further zero, line break, tab or other control character sends it
// to the hex form instead.
bool quotable(const Value& value)
{
    if (value.type != RegSz || value.data.isEmpty() || !value.data.endsWith('\0'))
        return false;
    const QByteArrayView text = QByteArrayView(value.data).chopped(1);
    for (const char c : text) {
        if (uchar(c) < 0x20 || c == 0x7F)
            return false;
    }
    return QUtf8StringView(text).isValidUtf8();
}

// The reverse of parseQuoted(): backslashes and quotes get a backslash in front, and nothing else
// is escaped.
QByteArray quoted(QByteArrayView text)
{
    QByteArray out = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"')
            out.append('\\');
        out.append(c);
    }
    return out + '"';
}

// The value as file text without a line end after its last line, which appendKey() adds. What fits
// neither the quoted nor the dword form is written as hex with its type, so no data is lost.
QByteArray valueText(const Value& value, const QByteArray& lineEnd)
{
    QByteArray line = value.name.isEmpty() ? QByteArray("@") : quoted(value.name);
    line.append('=');
    if (quotable(value))
        return line + quoted(QByteArrayView(value.data).chopped(1));
    // A dword of another length would not survive the eight digits, so it falls through to the hex
    // list. Example: 1000 is written as dword:000003e8.
    if (value.type == RegDword && value.data.size() == 4) {
        return line + "dword:" + QByteArray::number(dwordNumber(value.data), 16).rightJustified(8, '0');
    }
    line.append(value.type == RegBinary ? QByteArray("hex:") : "hex(" + QByteArray::number(value.type, 16) + "):");
    QByteArray out;
    for (qsizetype i = 0; i < value.data.size(); ++i) {
        if (i > 0) {
            line.append(',');
            if (line.size() >= WrapColumn) {
                // The break comes after a comma, so joining the lines again in parseHexData()
                // yields an unbroken list; the indent is trimmed there.
                out.append(line + '\\' + lineEnd);
                line = "  ";
            }
        }
        line.append(QByteArray::number(uchar(value.data[i]), 16).rightJustified(2, '0'));
    }
    return out + line;
}

} // namespace

bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a == b || foldedName(a) == foldedName(b);
}

// The position of the key in `keys`, or -1. The index is filled on demand, so even this const call
// changes it, and lookups from several threads at once need a lock.
qsizetype Document::indexOf(QByteArrayView path) const
{
    const auto lookUp = [&] {
        // Indexes only the keys added since the last lookup: with 3 indexed and 5 present, those
        // at 3 and 4. Of equal paths the first one keeps its place.
        for (; indexedKeys_ < keys.size(); ++indexedKeys_) {
            const QByteArray folded = foldedName(keys[indexedKeys_].path);
            if (!keyIndex_.contains(folded))
                keyIndex_.insert(folded, indexedKeys_);
        }
        return keyIndex_.value(foldedName(path), -1);
    };
    const auto rebuild = [&] {
        keyIndex_.clear();
        indexedKeys_ = 0;
    };
    // Keys were removed, so the stored positions may point at other keys or past the end.
    if (indexedKeys_ > keys.size())
        rebuild();
    qsizetype found = lookUp();
    if (found >= 0 && !sameName(keys[found].path, path)) {
        // A key's path was changed in place since it was indexed.
        rebuild();
        found = lookUp();
    }
    return found;
}

// The pointer leads into `keys`: do not hold on to it while keys are added or removed.
Key* Document::findKey(QByteArrayView path)
{
    const qsizetype found = indexOf(path);
    return found < 0 ? nullptr : &keys[found];
}

const Key* Document::findKey(QByteArrayView path) const
{
    const qsizetype found = indexOf(path);
    return found < 0 ? nullptr : &keys[found];
}

// Does not look for an equal path; call findKey() first, since a file with the key twice is
// refused by parse().
Key& Document::addKey(const QByteArray& path)
{
    // A blank line sets the key apart from what comes before, as regedit writes it.
    QList<Entry>* lastEntries = keys.isEmpty() ? nullptr : &keys.last().entries;
    const bool blankBefore = lastEntries ? !lastEntries->isEmpty() && !lastEntries->last().value
                                               && trimmed(lastEntries->last().sourceLines.value(0)).isEmpty()
                                         : !preamble.isEmpty() && trimmed(preamble.last()).isEmpty();
    if (!blankBefore && lastEntries)
        lastEntries->append(Entry{std::nullopt, {QByteArray()}});
    else if (!blankBefore)
        preamble.append(QByteArray());
    // The new key starts with a blank line as its only entry. setValue() inserts above it, and the
    // next addKey() finds it there and adds no second one.
    keys.append(Key{path, {Entry{std::nullopt, {QByteArray()}}}});
    return keys.last();
}

// An empty name finds the default value.
const Value* findValue(const Key& key, QByteArrayView name)
{
    for (const Entry& entry : key.entries) {
        if (entry.value && sameName(entry.value->name, name))
            return &*entry.value;
    }
    return nullptr;
}

void setValue(Key& key, Value value)
{
    qsizetype afterLastValue = 0;
    for (qsizetype i = 0; i < key.entries.size(); ++i) {
        Entry& entry = key.entries[i];
        if (!entry.value)
            continue;
        if (sameName(entry.value->name, value.name)) {
            // The spelling already in the file wins over the caller's. It must be taken before the
            // next line overwrites the entry.
            value.name = entry.value->name;
            // Without source lines the entry is formatted from its new value; keeping them would
            // write the old text again.
            entry = Entry{std::move(value), {}};
            return;
        }
        afterLastValue = i + 1;
    }
    // New values follow the last one, ahead of trailing comments and blank lines: after value,
    // comment, value, blank the place is 3. A key without values gets it at 0.
    key.entries.insert(afterLastValue, Entry{std::move(value), {}});
}

std::optional<Document> parse(QByteArrayView bytes)
{
    if (bytes.size() > MaxFileSize)
        return std::nullopt;
    // Must live until the parser is done, as the lines are views into it; the Document itself
    // holds copies.
    const std::optional<QByteArray> text = asUtf8(bytes);
    if (!text)
        return std::nullopt;
    bool crlf = true;
    QList<QByteArrayView> lines = splitLines(*text, crlf);
    Document document;
    document.lineEnd = crlf ? "\r\n" : "\n";
    return Parser(std::move(lines)).run(std::move(document));
}

namespace {

void appendLine(QByteArray& out, QByteArrayView line, QByteArrayView end)
{
    out.append(line);
    out.append(end);
}

void appendKey(QByteArray& out, const Key& key, QByteArrayView end)
{
    out.append('[');
    out.append(key.path);
    appendLine(out, "]", end);
    for (const Entry& entry : key.entries) {
        // Source lines take precedence over the value, so a change made directly to entry.value
        // does not reach the file unless they are cleared too.
        if (!entry.sourceLines.isEmpty()) {
            for (const QByteArray& line : entry.sourceLines)
                appendLine(out, line, end);
        } else if (entry.value) {
            appendLine(out, valueText(*entry.value, QByteArray(end.data(), end.size())), end);
        }
    }
}

} // namespace

// The result is UTF-8 without a byte order mark, even for a Document read from UTF-16, and its
// last line has a line end too.
QByteArray serialize(const Document& document)
{
    const QByteArray& end = document.lineEnd;
    QByteArray out = Header.toByteArray() + end;
    for (const QByteArray& line : document.preamble)
        appendLine(out, line, end);
    for (const Key& key : document.keys)
        appendKey(out, key, end);
    return out;
}

// Found by really writing the key, its bracket line and line ends included; the file header and
// preamble are not counted.
qsizetype serializedSize(const Key& key, QByteArrayView lineEnd)
{
    QByteArray out;
    appendKey(out, key, lineEnd);
    return out.size();
}

// These two types hold UTF-16LE bytes and are converted to UTF-8, zeros included: 41 00 00 00
// becomes "A" and one zero. Other types come back as stored, a string with its terminating zero.
QByteArray programData(const Value& value)
{
    if (value.type != RegExpandSz && value.type != RegMultiSz)
        return value.data;
    QStringDecoder decoder(QStringDecoder::Utf16LE, TextAsWritten);
    return QString(decoder.decode(value.data)).toUtf8();
}

// Lowest byte first, whatever the machine's own order: 1000, or 0x3E8, gives E8 03 00 00.
QByteArray dwordData(quint32 number)
{
    QByteArray data;
    for (int shift = 0; shift < 32; shift += 8)
        data.append(char(number >> shift & 0xFF));
    return data;
}

quint32 dwordNumber(QByteArrayView data)
{
    quint32 number = 0;
    // From the last byte down, undoing dwordData(). Empty data gives 0, and of more than four
    // bytes only the first four count, as the later ones are shifted out.
    for (qsizetype i = data.size() - 1; i >= 0; --i)
        number = number << 8 | uchar(data[i]);
    return number;
}

} // namespace RegFile

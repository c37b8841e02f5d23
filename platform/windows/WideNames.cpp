/*
 * Turns names between UTF-16 and bytes, and finds out about entries of an open folder. A lookup
 * decodes and checks the name, asks the system for the folder's present path, joins the two, opens
 * the entry without following a link and reads its information from that handle. Nothing is
 * cached, so a folder that was moved is found under its new path at the next call. Failure at one
 * step comes back as an empty result.
 */
#include "platform/windows/WideNames.h"

namespace {

bool isHighSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// A lone surrogate takes the three-byte branch like other units of its size: 0xD800 becomes ED A0
// 80.
void appendUtf8(QByteArray& out, char32_t code)
{
    if (code < 0x80) {
        out.append(char(code));
    } else if (code < 0x800) {
        out.append(char(0xC0 | (code >> 6)));
        out.append(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.append(char(0xE0 | (code >> 12)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    } else {
        out.append(char(0xF0 | (code >> 18)));
        out.append(char(0x80 | ((code >> 12) & 0x3F)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    }
}

} // namespace

QByteArray bytesOfWideName(const wchar_t* name, std::size_t length)
{
    QByteArray out;
    out.reserve(qsizetype(length));
    for (std::size_t i = 0; i < length; ++i) {
        char32_t unit = char16_t(name[i]);
        if (isHighSurrogate(unit) && i + 1 < length && isLowSurrogate(char16_t(name[i + 1]))) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (char16_t(name[i + 1]) - 0xDC00);
            ++i;
        }
        appendUtf8(out, unit);
    }
    return out;
}

std::optional<std::wstring> wideNameOf(QByteArrayView name)
{
    if (name.isEmpty() || name == "." || name == "..")
        return std::nullopt;
    std::wstring out;
    out.reserve(std::size_t(name.size()));
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
    const qsizetype size = name.size();
    for (qsizetype i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        // The number of continuation bytes, which is also the index into least below.
        int more = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            code = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            code = lead & 0x1F;
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            code = lead & 0x0F;
            more = 2;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            code = lead & 0x07;
            more = 3;
        } else {
            return std::nullopt;
        }
        // A sequence cut off by the end of the name is refused before its missing bytes are read.
        if (i + more >= size)
            return std::nullopt;
        for (int k = 1; k <= more; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return std::nullopt;
            code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        // The shortest form only, and nothing beyond Unicode; surrogates stand alone (WTF-8).
        const char32_t least[] = {0, 0x80, 0x800, 0x10000};
        // E0 80 AF would otherwise decode to 0x2F, a slash in a longer form, and F4 90 80 80 to
        // 0x110000.
        if (code < least[more] || code > 0x10FFFF)
            return std::nullopt;
        // Checked on the decoded character: a separator would lead out of the folder, and a NUL
        // would cut the path short.
        if (code == 0 || code == '/' || code == '\\')
            return std::nullopt;
        if (code >= 0x10000) {
            // 0x1F600 less 0x10000 is 0xF600: its high ten bits, 0x3D, give D83D and its low ten,
            // 0x200, give DE00.
            out.push_back(wchar_t(0xD800 + ((code - 0x10000) >> 10)));
            out.push_back(wchar_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            out.push_back(wchar_t(code));
        }
        i += 1 + more;
    }
    return out;
}

std::wstring widePathOf(const QString& path)
{
    std::wstring wide = path.toStdWString();
    for (wchar_t& unit : wide)
        if (unit == L'/')
            unit = L'\\';
    return wide;
}

std::wstring currentPathOf(const Folder& folder)
{
    if (!folder.isOpen())
        return {};
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got = ::GetFinalPathNameByHandleW(handleOf(folder), path.data(), DWORD(path.size()),
                                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (got == 0)
            return {};
        // On success the length leaves out the closing NUL and is below the buffer's size;
        // otherwise it is the size needed, and the loop asks again, since the folder may move in
        // between.
        if (got < path.size()) {
            path.resize(got);
            return path;
        }
        path.resize(got + 1);
    }
}

std::optional<std::wstring> entryPathIn(const Folder& folder, QByteArrayView name)
{
    const std::optional<std::wstring> wide = wideNameOf(name);
    std::wstring path = currentPathOf(folder);
    if (!wide || path.empty())
        return std::nullopt;
    // A drive's root already ends in a backslash, other folders do not.
    if (path.back() != L'\\')
        path.push_back(L'\\');
    return path + *wide;
}

std::optional<BY_HANDLE_FILE_INFORMATION> fileInformation(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(handle, &info))
        return std::nullopt;
    return info;
}

std::optional<BY_HANDLE_FILE_INFORMATION> entryInformation(const Folder& folder, QByteArrayView name)
{
    const std::optional<std::wstring> path = entryPathIn(folder, name);
    if (!path)
        return std::nullopt;
    // The handle closes on return; the information is a copy and outlives it.
    const SystemHandle entry = openToLookAt(*path);
    return fileInformation(handleOf(entry));
}

quint64 ticksOf(const FILETIME& time)
{
    return (quint64(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

void unixTimeOf(quint64 ticks, qint64& seconds, quint32& nanoseconds)
{
    constexpr qint64 TicksTo1970 = 116444736000000000LL;
    const qint64 since1970 = qint64(ticks) - TicksTo1970;
    seconds = since1970 / 10000000;
    qint64 rest = since1970 % 10000000;
    // Division rounds toward zero, so times before 1970 are moved down a second: one tick before
    // gives -1 s and 999999900 ns, keeping nanoseconds from 0 up.
    if (rest < 0) {
        rest += 10000000;
        --seconds;
    }
    nanoseconds = quint32(rest * 100);
}

SystemHandle openToLookAt(const std::wstring& path)
{
    // Asking for the attributes alone works even while another program holds the file without
    // sharing it; backup semantics is what lets a folder be opened.
    const HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    return owning(handle);
}

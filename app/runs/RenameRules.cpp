/*
 * Builds the numbered names a rename gives, as text or as file-system bytes, and reads numbers
 * back out of existing names. Both directions must agree on the digits: reversedDigits repeats the
 * padding of FormatFileNumber, and formattedNumber accepts nothing that FormatFileNumber would
 * write otherwise. NumberedNames converts the parts around the number once, so making a name only
 * copies bytes; MaskNumberedNames keeps one such series per distinct mask member. The remaining
 * functions decide which extensions and characters a new name may not have.
 */
#include "app/runs/RenameRules.h"

#include "platform/DirectoryListing.h"
#include "platform/ShownNames.h"
#include "platform/Utf8Text.h"

#include <QStringList>
#include <algorithm>
#include <cstring>

QString FormatFileNumber(int n)
{
    QString digits = QString::number(n);
    if (n < 10)
        return QStringLiteral("00") + digits;
    if (n < 100)
        return QStringLiteral("0") + digits;
    return digits;
}

QString lowerAsciiLetters(QString text)
{
    for (QChar& c : text) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return text;
}

bool isRefusedExtension(const QString& ext)
{
    // Compared with their case, so the text must come in small letters to match this list.
    static const QStringList refused = {QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("dll"),
                                        QStringLiteral("sys"), QStringLiteral("vxd"), QStringLiteral("ini"),
                                        QStringLiteral("bin")};
    return ext.isEmpty() || refused.contains(ext) || ext.contains(QLatin1Char('/')) || ext.contains(QLatin1Char('*'))
           || ext.contains(QLatin1Char('?'));
}

bool isRefusedMask(const QString& ext)
{
    // split keeps empty parts, so "jpg;" gives "jpg" and "", and the empty one refuses the whole
    // mask.
    const QStringList members = ext.split(QLatin1Char(';'));
    return std::any_of(members.begin(), members.end(),
                       [](const QString& member) { return isRefusedExtension(member); });
}

QString numberedName(const QString& commonName, const QString& separator, int number, const QString& ext)
{
    return commonName + separator + FormatFileNumber(number) + QLatin1Char('.') + ext;
}

NumberedNames::NumberedNames(const QString& commonName, const QString& separator, const QString& ext)
    : prefix_(fileSystemName(commonName + separator)), suffix_(fileSystemName(QLatin1Char('.') + ext))
{
}

std::optional<int> NumberedNames::numberOf(QByteArrayView name) const
{
    // The length test keeps prefix and suffix from overlapping and leaves at least one digit. With
    // prefix "a." and suffix ".jpg", "a.jpg" passes both other tests, but its 5 bytes are fewer
    // than 6 and sliced would get a length of -1.
    if (name.size() <= prefix_.size() + suffix_.size() || !name.startsWith(prefix_) || !name.endsWith(suffix_))
        return std::nullopt;
    return formattedNumber(name.sliced(prefix_.size(), name.size() - prefix_.size() - suffix_.size()));
}

MaskNumberedNames::MaskNumberedNames(const QString& commonName, const QString& separator, const QString& mask)
    : members_(mask)
{
    // A repeated member is dropped: "jpg;jpeg;jpg" makes two series. Both vectors grow together,
    // since memberIndex finds a place in one and of() uses it in the other.
    for (const QString& member : members_.isList() ? members_.members() : QStringList{mask}) {
        if (std::find(extensions_.begin(), extensions_.end(), member) != extensions_.end())
            continue;
        extensions_.push_back(member);
        series_.emplace_back(commonName, separator, member);
    }
}

std::optional<int> MaskNumberedNames::numberOf(QByteArrayView name) const
{
    for (const NumberedNames& series : series_)
        if (const std::optional<int> number = series.numberOf(name))
            return number;
    return std::nullopt;
}

std::size_t MaskNumberedNames::memberIndex(QByteArrayView oldName) const
{
    if (series_.size() == 1)
        return 0;
    const auto own = std::find(extensions_.begin(), extensions_.end(), members_.of(oldName));
    // A name that ends in no member falls to the first series, so the index is valid for any name.
    return own == extensions_.end() ? 0 : static_cast<std::size_t>(own - extensions_.begin());
}

std::optional<int> formattedNumber(QByteArrayView digits)
{
    // Nine digits always fit an int, ten may not. The digit test also keeps out a sign or space,
    // which toInt would accept.
    if (digits.isEmpty() || digits.size() > 9
        || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int number = digits.toInt();
    // Writing the number again settles the padding: "042" gives 42 and matches, while "42" and
    // "0042" do not.
    if (number < 1 || FormatFileNumber(number).toLatin1() != digits)
        return std::nullopt;
    return number;
}

namespace {

// The digits of `number`, at least three, last first; their count.
int reversedDigits(int number, char (&digits)[16])
{
    int length = 0;
    // Runs at least three times, which pads with zeros: 42 gives '2', '4', '0'. An int has at most
    // ten digits, so 16 places are enough.
    for (unsigned n = static_cast<unsigned>(number); n > 0 || length < 3; n /= 10)
        digits[length++] = static_cast<char>('0' + n % 10);
    return length;
}

} // namespace

QByteArray NumberedNames::nameOf(int number) const
{
    char digits[16];
    const int length = reversedDigits(number, digits);
    QByteArray name(prefix_.size() + length + suffix_.size(), Qt::Uninitialized);
    write(name.data(), digits, length);
    return name;
}

// A record writes a million of these into one entry buffer, whose room stays from one to the next.
void NumberedNames::appendNameOf(int number, QByteArray& to) const
{
    char digits[16];
    const int length = reversedDigits(number, digits);
    const qsizetype start = to.size();
    // resize may move the buffer, so the place to write is worked out from `start` afterwards;
    // what `to` already held stays in front.
    to.resize(start + prefix_.size() + length + suffix_.size());
    write(to.data() + start, digits, length);
}

void NumberedNames::write(char* out, const char* reversedDigits, int length) const
{
    std::memcpy(out, prefix_.constData(), std::size_t(prefix_.size()));
    // reverse_copy turns "240" into "042" and returns the place just after it, where the suffix
    // goes.
    out = std::reverse_copy(reversedDigits, reversedDigits + length, out + prefix_.size());
    std::memcpy(out, suffix_.constData(), std::size_t(suffix_.size()));
}

QString renameLogLine(const QString& shownOldName, const QString& shownNewName, bool renamed)
{
    return shownOldName + QStringLiteral("...") + shownNewName
           + (renamed ? QStringLiteral(" - Ok") : QStringLiteral(" - Skip"));
}

namespace {

// Each character of the text with where it starts and how many code units it takes.
template <typename Visit> void forEachCharacter(const QString& text, Visit visit)
{
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        // The bound is tested before the next unit is read, so a high surrogate at the end of the
        // text is visited alone, with length 1.
        const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const char32_t codePoint = pair ? QChar::surrogateToUcs4(c, text[i + 1]) : c.unicode();
        const qsizetype length = pair ? 2 : 1;
        visit(codePoint, i, length);
        i += length;
    }
}

// A lone surrogate is either a byte that is not UTF-8 or nothing a name can hold.
bool refusedInNames(char32_t c)
{
    // A proper pair arrives here as one code point above 0xFFFF, so this range catches only
    // unpaired surrogates.
    return (c >= 0xD800 && c <= 0xDFFF) || hidesOrMovesText(c);
}

} // namespace

QString hiddenCharacterIn(const QString& commonName)
{
    QString found;
    forEachCharacter(commonName, [&](char32_t c, qsizetype at, qsizetype length) {
        // The walk cannot be stopped early, so a filled `found` is what keeps later characters
        // from replacing the first.
        if (found.isEmpty() && refusedInNames(c))
            found = shownName(losslessBytes(QStringView(commonName).sliced(at, length)));
    });
    return found;
}

QString commonNameOfFolder(const QString& folderName)
{
    QString name;
    forEachCharacter(folderName, [&](char32_t c, qsizetype at, qsizetype length) {
        // Copied by its length, so a surrogate pair stays whole. A name made only of refused
        // characters comes out empty.
        if (!refusedInNames(c))
            name.append(QStringView(folderName).sliced(at, length));
    });
    return name;
}

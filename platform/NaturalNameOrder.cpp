#include "platform/NaturalNameOrder.h"

#include "platform/NtfsNames.h"

#include <QString>

namespace {

bool isAsciiDigit(char16_t unit)
{
    return unit >= u'0' && unit <= u'9';
}

} // namespace

// A digit run becomes u'0' (where its first digit would have sorted), its length without
// leading zeros in two units, then those digits: equal lengths compare digit by digit, a
// longer run is a larger number, and no text unit can be u'0' since every digit is in a run.
std::u16string naturalOrderKey(QByteArrayView name)
{
    const QString text = QString::fromUtf8(name);
    std::u16string key;
    key.reserve(static_cast<std::size_t>(text.size()) + 8);
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        const char16_t unit = text.at(i).unicode();
        if (!isAsciiDigit(unit)) {
            key.push_back(ntfsUpcase(unit));
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < size && isAsciiDigit(text.at(end).unicode()))
            ++end;
        qsizetype first = i;
        while (first < end && text.at(first).unicode() == u'0')
            ++first;
        const auto length = static_cast<std::uint32_t>(end - first);
        key.push_back(u'0');
        key.push_back(static_cast<char16_t>(length >> 16));
        key.push_back(static_cast<char16_t>(length & 0xFFFF));
        for (qsizetype digit = first; digit < end; ++digit)
            key.push_back(text.at(digit).unicode());
        i = end;
    }
    return key;
}

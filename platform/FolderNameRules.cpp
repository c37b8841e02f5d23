/*
 * Judges one name against the Windows naming rules, as firmly as the folder's RefusedNames value
 * allows.
 */
#include "platform/FolderNameRules.h"

#include <QByteArray>
#include <algorithm>

namespace {

bool isReservedDeviceName(QByteArrayView name)
{
    const qsizetype dot = name.indexOf('.');
    // Only the part before the first dot counts, in any case: "com1.tar.gz" gives "COM1" and is
    // reserved, while "COM10" has five characters and is not.
    const QByteArray base = (dot < 0 ? name : name.first(dot)).toByteArray().toUpper().trimmed();
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL")
        return true;
    return base.size() == 4 && (base.startsWith("COM") || base.startsWith("LPT")) && base[3] >= '1' && base[3] <= '9';
}

} // namespace

NameRefusal nameRefusal(const FolderNameRules& rules, QByteArrayView name)
{
    if (rules.refused == RefusedNames::None)
        return NameRefusal::Taken;
    const bool windowsCharacter = std::any_of(name.begin(), name.end(), [](char c) {
        // The cast keeps bytes from 0x80 up, negative where char is signed, from passing for
        // control characters.
        return static_cast<unsigned char>(c) < 0x20 || QByteArrayView("\"*:<>?\\|").contains(c);
    });
    const bool badEnd = !name.isEmpty() && (name.back() == '.' || name.back() == ' ');
    if (rules.refused == RefusedNames::WindowsCharacters) {
        if (windowsCharacter)
            return NameRefusal::Refused;
        return badEnd || isReservedDeviceName(name) ? NameRefusal::MaybeRefused : NameRefusal::Taken;
    }
    return windowsCharacter || badEnd || isReservedDeviceName(name) ? NameRefusal::MaybeRefused : NameRefusal::Taken;
}

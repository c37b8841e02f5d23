/*
 * Finds the entries of a folder that belong to each photo and lays them out behind it for
 * numbering. The Companions constructor first indexes the photos by folded base name and whole
 * name, then looks up each folder entry that is no photo. groupWithCompanions flattens the result
 * into one name table with parallel lists of numbers and extension places. newNameOf and
 * extensionOf later cut the kept extension at the place found here.
 */
#include "app/runs/Companions.h"

#include "platform/DirectoryListing.h"
#include "platform/NtfsNames.h"
#include "platform/Utf8Text.h"

#include <QHash>
#include <algorithm>
#include <utility>

std::optional<PhotoGroups> groupWithCompanions(const Folder& folder, const EntryNames& photos, const QString& mask,
                                               const NameFold& fold)
{
    const Companions companions(
        photos.size(), [&photos](std::size_t i) { return photos[i]; }, listMatchingEntries(folder, QStringLiteral("*")),
        matchingTheMask(mask), fold);
    if (!companions.any())
        return std::nullopt;
    PhotoGroups groups;
    std::vector<char> bytes;
    std::vector<EntryNames::Span> order;
    // The three lists grow together, so one position means the same entry in each. The span is
    // taken before the bytes go in, as its offset is the buffer's size until then; its length
    // leaves out the zero byte.
    const auto add = [&](QByteArrayView name, std::size_t number, qsizetype extensionAt) {
        order.push_back({static_cast<std::uint32_t>(bytes.size()), static_cast<std::uint32_t>(name.size())});
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back('\0');
        groups.numbers.push_back(static_cast<quint32>(number));
        groups.extensionAt.push_back(static_cast<quint32>(extensionAt));
    };
    for (std::size_t p = 0; p < photos.size(); ++p) {
        add(photos[p], p + 1, 0);
        for (const Companions::Companion& companion : companions.of(p))
            add(companion.name, p + 1, companion.extensionAt);
    }
    groups.names = EntryNames(std::move(bytes), std::move(order));
    return groups;
}

std::function<bool(QByteArrayView)> matchingTheMask(const QString& mask)
{
    return [pattern = ExtensionPattern(mask)](QByteArrayView name) {
        // An ASCII name is matched without conversion where the pattern can decide it; with no
        // answer, or other bytes, the upcased name is compared.
        if (isAsciiBytes(name))
            if (const std::optional<bool> matches = pattern.matchesAsciiName(name))
                return *matches;
        return pattern.matchesUpcased(ntfsUpcased(QString::fromUtf8(name)));
    };
}

qsizetype baseNameEnd(QByteArrayView name)
{
    // "a.jpg" gives 1, while ".jpg" and "a." give -1: both the base name and the extension must
    // have at least one character.
    const qsizetype dot = name.lastIndexOf('.');
    return dot > 0 && dot + 1 < name.size() ? dot : -1;
}

Companions::Companions(std::size_t photoCount, const std::function<QByteArrayView(std::size_t)>& photoAt,
                       const EntryNames& folderEntries, const std::function<bool(QByteArrayView)>& isPhoto,
                       const NameFold& fold)
    : byPhoto_(photoCount)
{
    // Without a fold the bytes are compared as they are. Photos and entries must go through the
    // same key, or they would not meet.
    const auto key = [&fold](QByteArrayView name) { return fold ? fold(name) : name.toByteArray(); };
    // A key names the photo it was first given to, and says whether it was the photo's whole
    // name (the companion's extension then begins one dot earlier).
    struct Named {
        std::size_t photo;
        bool wholeName;
    };
    QHash<QByteArray, Named> named;
    named.reserve(static_cast<qsizetype>(photoCount) * 2);
    for (std::size_t p = 0; p < photoCount; ++p) {
        const QByteArrayView photo = photoAt(p);
        const qsizetype end = baseNameEnd(photo);
        if (end < 0)
            continue;
        for (const auto& [name, wholeName] : {std::pair{photo.first(end), false}, std::pair{photo, true}}) {
            const QByteArray k = key(name);
            // The first photo keeps a key that a later one shares, and `wholeName` stays with it,
            // so the place of the extension always fits the photo chosen.
            if (!named.contains(k))
                named.insert(k, {p, wholeName});
        }
    }
    for (const QByteArrayView name : folderEntries) {
        const qsizetype end = baseNameEnd(name);
        if (end < 0 || isPhoto(name))
            continue;
        const auto found = named.constFind(key(name.first(end)));
        if (found == named.cend())
            continue;
        qsizetype extensionAt = end + 1;
        // For IMG_1.JPG.xmp the last dot is at 9 and the one before it at 5, so the extension
        // begins at 6 and reads JPG.xmp. IMG_1.CR2, matched by base name, has its dot at 5 and
        // also begins at 6.
        if (found->wholeName) {
            const qsizetype dot = name.first(end).lastIndexOf('.');
            if (dot <= 0)
                continue;
            extensionAt = dot + 1;
        }
        byPhoto_[found->photo].push_back({name.toByteArray(), extensionAt});
        any_ = true;
    }
}

const std::vector<Companions::Companion>& Companions::of(std::size_t photo) const
{
    // A photo number out of range gets the empty list, so the reference returned is valid for as
    // long as this object.
    return photo < byPhoto_.size() ? byPhoto_[photo] : none_;
}

QByteArray Companions::newNameOf(QByteArrayView newBaseName, const Companion& companion)
{
    QByteArray name = newBaseName.toByteArray() + '.';
    // Only the bytes A to Z change, so the multi-byte characters of a UTF-8 name come through
    // whole.
    for (const char c : QByteArrayView(companion.name).sliced(companion.extensionAt))
        name += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return name;
}

QString Companions::extensionOf(const Companion& companion)
{
    QByteArray extension = companion.name.sliced(companion.extensionAt);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return losslessText(extension);
}

#pragma once

#include "app/runs/TwoStepMoves.h"
#include "platform/EntryNames.h"
#include "platform/Folder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The entries that go with each photo: every other entry of the folder whose base name (its
// name before its last dot) is the photo's base name (IMG_1.CR2, IMG_1.xmp, IMG_1.MOV for
// IMG_1.JPG) or the photo's whole name (the sidecar IMG_1.JPG.xmp), as the folder compares
// names. An entry that names two photos so goes with the first of them in the numbering.
class Companions {
public:
    // `photoCount` photos in numbering order, read by `photoAt`; `folderEntries` every entry
    // of the folder with a dot, in the folder's order (the photos among them are left out
    // by `isPhoto`); `fold` as the folder compares names.
    Companions(std::size_t photoCount, const std::function<QByteArrayView(std::size_t)>& photoAt,
               const EntryNames& folderEntries, const std::function<bool(QByteArrayView)>& isPhoto,
               const NameFold& fold);

    // The companions of photo p, in the folder's order: their names, and where in each the
    // extension its new name keeps begins.
    struct Companion {
        QByteArray name;
        qsizetype extensionAt = 0;
    };
    const std::vector<Companion>& of(std::size_t photo) const;
    bool any() const { return any_; }

    // The new name of a companion of the photo whose new name begins with `newBaseName`
    // (the common name, the separator and the number): that, a dot and the companion's own
    // extension with its ASCII capitals lowered (IMG_1.CR2 -> Trip_001.cr2, IMG_1.JPG.xmp ->
    // Trip_001.jpg.xmp).
    static QByteArray newNameOf(QByteArrayView newBaseName, const Companion& companion);
    // The same extension as text, as the record keeps what a new name is made of.
    static QString extensionOf(const Companion& companion);

private:
    std::vector<std::vector<Companion>> byPhoto_;
    std::vector<Companion> none_;
    bool any_ = false;
};

// The photos in their order, each followed by its companions in the folder's order (read from
// `folder`, whose photos match `mask`); by position, the photo's number (from
// 1) and where a companion's kept extension begins (0 for a photo). Nothing when no photo has
// a companion.
struct PhotoGroups {
    EntryNames names;
    std::vector<quint32> numbers;
    std::vector<quint32> extensionAt;
};
std::optional<PhotoGroups> groupWithCompanions(const Folder& folder, const EntryNames& photos, const QString& mask,
                                               const NameFold& fold);

// Whether `name` matches the mask as a listing of it matches names: the photos.
std::function<bool(QByteArrayView)> matchingTheMask(const QString& mask);

// Where the base name of `name` ends: its last dot, when that is neither its first character
// nor missing; -1 when it has no base name and extension.
qsizetype baseNameEnd(QByteArrayView name);

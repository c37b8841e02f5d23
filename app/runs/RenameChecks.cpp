/*
 * Decides whether a rename may start and words the reason when it may not. The checks run from the
 * folder through the typed inputs to the list, and the first that fails is the one returned, so
 * inputs with several faults show just the earliest.
 */
#include "app/runs/RenameChecks.h"

#include "app/runs/RenameRules.h"
#include "platform/DirectoryListing.h"
#include "platform/Folder.h"
#include "platform/SystemFolders.h"

#include <QStringList>
#include <algorithm>

namespace {

// The first number's name, the shortest of the series (with the shortest member of a list).
qsizetype shortestNewNameBytes(const RunInputs& inputs)
{
    // -1 stands for nothing measured yet; split() gives at least one member even for an empty
    // extension, so it is never returned.
    qsizetype shortest = -1;
    for (const QString& member : inputs.extension.split(QLatin1Char(';'))) {
        // Measured as the file system's bytes, not characters, because the limit is in bytes.
        const qsizetype bytes = fileSystemName(numberedName(inputs.commonName,
                                                            inputs.separatorOn ? inputs.separator : QString(), 1,
                                                            member))
                                    .size();
        shortest = shortest < 0 ? bytes : std::min(shortest, bytes);
    }
    return shortest;
}

} // namespace

std::optional<RenameRefusal> renameRefusal(const Folder& folder, const RunInputs& inputs)
{
    using Control = RenameRefusal::Control;
    if (!folder.isOpen() || folder.isRoot())
        return RenameRefusal{Texts::FolderNotFound, Control::None, {}};
    if (isSystemFolder(folder))
        return RenameRefusal{Texts::SystemFolder, Control::Edit1, {}};
    if (isRefusedMask(inputs.extension))
        return RenameRefusal{Texts::InvalidMask, Control::ExtBox, {}};
    // A lone "*" is refused, but "a*" passes; a slash is refused anywhere in the separator.
    if (inputs.separatorOn && (inputs.separator == QLatin1String("*") || inputs.separator.contains(QLatin1Char('/'))))
        return RenameRefusal{Texts::InvalidSeparator, Control::Edit3, {}};
    if (inputs.commonName.contains(QLatin1Char('/')))
        return RenameRefusal{Texts::InvalidName, Control::Edit2, {}};
    if (const QString hidden = hiddenCharacterIn(inputs.commonName); !hidden.isEmpty())
        return RenameRefusal{Texts::InvalidNameCharacter, Control::Edit2, {}, hidden};
    // Refuses only when even the shortest name is too long, so names with longer numbers or
    // members can still exceed the limit after this passes.
    if (shortestNewNameBytes(inputs) > LongestNewNameBytes)
        return RenameRefusal{Texts::NewNamesTooLong, Control::Edit2, {}};
    if (inputs.listLines == 0)
        return RenameRefusal{Texts::NoMatchingFiles, Control::ExtBox, inputs.extension};
    return std::nullopt;
}

QString RenameRefusal::message(InterfaceLanguage language) const
{
    if (!character.isEmpty())
        return localized(language, warning, character);
    // Tests for null, not empty: an extension that is empty but not null still goes into the text.
    return extension.isNull() ? localized(language, warning) : localized(language, warning, extension);
}

#include "RenameChecks.h"

#include "DirectoryHandle.h"
#include "RenameRules.h"

std::optional<RenameRefusal> renameRefusal(const DirectoryHandle& folder, const RenameInputs& inputs)
{
    using Control = RenameRefusal::Control;
    if (!folder.isOpen() || folder.isRoot())
        return RenameRefusal{QStringLiteral("Folder not found!"), QStringLiteral("Каталог задан неверно!"),
                             Control::None};
    if (isRefusedExtension(inputs.extension))
        return RenameRefusal{QStringLiteral("Invalid mask!"), QStringLiteral("Недопустимая маска файлов!"),
                             Control::ExtBox};
    if (inputs.separatorOn && (inputs.separator == QLatin1String("*") || inputs.separator.contains(QLatin1Char('/'))))
        return RenameRefusal{QStringLiteral("Invalid separator!"),
                             QStringLiteral("Недопустимый разделитель в имени файла!"), Control::Edit3};
    if (inputs.commonName.contains(QLatin1Char('/')))
        return RenameRefusal{QStringLiteral("Invalid name!"), QStringLiteral("Недопустимое имя группы файлов!"),
                             Control::Edit2};
    if (inputs.listLines == 0)
        return RenameRefusal{inputs.extension + QStringLiteral("-file(s) in selected folder not found!"),
                             inputs.extension + QStringLiteral("-файлы в выбранном каталоге не найдены!"),
                             Control::ExtBox};
    return std::nullopt;
}

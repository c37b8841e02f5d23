#include "platform/dialogs/FolderBrowser.h"

#include "platform/Utf8Text.h"

#include <QFile>
#include <QFileDialog>

std::optional<QString> browseForFolder(QWidget* owner, const QString& title, const QString& initialFolder)
{
    // The browser takes names as Qt decodes them: a folder whose name is not UTF-8 is opened
    // on as that text (its bytes would reach Qt as lone surrogates, which name nothing).
    const QString chosen = QFileDialog::getExistingDirectory(owner, title,
                                                             QFile::decodeName(losslessBytes(initialFolder)));
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

/*
 * Decides which folders count as the system's and picks the folder a first start opens. The path
 * form of isSystemFolder opens the path and asks the form that takes an open folder;
 * firstStartFolder asks it before accepting the program's own folder. The two Windows helpers work
 * on text alone: one makes a list of folders from environment variables, the other matches a path
 * against it.
 */
#include "platform/SystemFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

QStringList windowsSystemFolders(const QProcessEnvironment& environment)
{
    QStringList folders;
    for (const char* variable : {"SystemRoot", "windir", "ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"}) {
        QString folder = environment.value(QLatin1String(variable));
        folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // liesInWindowsFolder adds its own slash to each folder, so one left here would keep every
        // path inside that folder from matching.
        while (folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        if (!folder.isEmpty() && !folders.contains(folder, Qt::CaseInsensitive))
            folders.append(folder);
    }
    return folders;
}

bool liesInWindowsFolder(const QString& path, const QStringList& folders)
{
    QString shown = path;
    shown.replace(QLatin1Char('\\'), QLatin1Char('/'));
    for (const QString& folder : folders) {
        // The added slash keeps "C:/Windows.old" from matching "C:/Windows".
        if (shown.compare(folder, Qt::CaseInsensitive) == 0
            || shown.startsWith(folder + QLatin1Char('/'), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool isSystemFolder(const QString& path)
{
    const Folder folder = Folder::open(path);
    return folder.isOpen() && isSystemFolder(folder);
}

QString firstStartFolder(const QString& programFolder)
{
    const QFileInfo own(programFolder);
    if (own.isDir() && own.isWritable() && !isSystemFolder(programFolder))
        return programFolder;
    // Qt reads the pictures folder from user-dirs.dirs as xdg-user-dir does, and from the
    // shell's known folders on Windows; a path as the system writes it, as the program's is.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return QDir::toNativeSeparators(QDir::cleanPath(pictures));
    return QDir::toNativeSeparators(QDir::homePath());
}

/*
 * Compares names by their upcased form and folders by what stat() reports, with no caching or
 * shortcuts.
 */
#include "tests/support/ReferenceNames.h"

#include "platform/NtfsNames.h"

#include <QFile>
#include <sys/stat.h>

namespace {

QString upcasedName(const QByteArray& name)
{
    QString key = QString::fromUtf8(name);
    ntfsUpcaseInPlace(key);
    return key;
}

} // namespace

bool nameMatchesExtension(const QByteArray& name, const QString& extension)
{
    return ExtensionPattern(extension).matchesUpcased(upcasedName(name));
}

bool ntfsNameLess(const QByteArray& a, const QByteArray& b)
{
    // "a" sorts before "B" here, as A comes before B, though the raw byte 0x61 is above 0x42.
    if (const int byUpcased = QStringView(upcasedName(a)).compare(QStringView(upcasedName(b))); byUpcased != 0)
        return byUpcased < 0;
    return a < b;
}

bool sameDirectory(const QString& a, const QString& b)
{
    struct stat first {};
    struct stat second {};
    // stat() follows symbolic links, so a link equals its target. A missing path equals nothing,
    // not even itself.
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 && S_ISDIR(first.st_mode) &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && S_ISDIR(second.st_mode) &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

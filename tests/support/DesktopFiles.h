#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// Readers of the desktop entry and the AppStream metainfo, for the suites that check them
// in the build folder, in an install and in the package.

// The [Desktop Entry] group of a desktop entry file, key by key (localised keys such as
// Comment[ru] as they are written).
QMap<QString, QString> desktopEntry(const QString& path);

struct Metainfo {
    QString id;
    QString launchable;
    QString homePage;
    QString developerName;            // <developer><name>
    QString legacyDeveloperName;      // <developer_name>, for AppStream before 1.0
    QMap<QString, QString> summaries; // by language, "" for the untranslated one
    QStringList descriptionLanguages; // the language of each description paragraph
    QStringList screenshots;          // image addresses
    QStringList releases;             // newest first, as the file lists them
    bool hasContentRating = false;
};

Metainfo readMetainfo(const QString& path);

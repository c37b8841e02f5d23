/*
 * Reads the two descriptions of an application that desktops use, the desktop entry and the
 * AppStream metainfo, into plain values for tests to compare. Both readers return empty results
 * when the file cannot be opened. The metainfo reader walks the XML once and keeps a stack of
 * enclosing element names, because the same tag means different things under different parents.
 */
#include "tests/support/DesktopFiles.h"

#include <QFile>
#include <QXmlStreamReader>

QMap<QString, QString> desktopEntry(const QString& path)
{
    QMap<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inGroup = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('['))) {
            // Another group's header, such as "[Desktop Action New]", switches collecting off
            // again, so its Name does not replace the main one.
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Splits at the first equals sign, so "Exec=app --mode=x" gives the key "Exec" and the
        // value "app --mode=x". Blank lines and lines with no key are skipped.
        if (inGroup && equals > 0)
            keys.insert(line.left(equals), line.mid(equals + 1));
    }
    return keys;
}

Metainfo readMetainfo(const QString& path)
{
    Metainfo info;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return info;
    QXmlStreamReader xml(&file);
    QStringList open; // the elements enclosing the current one
    // atEnd() is also true after a parse error, so malformed XML ends the loop and returns what
    // was read so far.
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            // Only elements pushed below arrive here, as readElementText swallows the end tags of
            // the others; pushes and pops therefore stay balanced.
            open.removeLast();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        // Name, language and type are taken now because readElementText moves the reader past this
        // start tag.
        const QString name = xml.name().toString();
        // For the root element the index is -1, and value() then gives an empty string.
        const QString parent = open.value(open.size() - 1);
        const QString language = xml.attributes().value(QLatin1String("xml:lang")).toString();
        if (name == QLatin1String("release")) {
            info.releases << xml.attributes().value(QLatin1String("version")).toString();
        } else if (name == QLatin1String("content_rating")) {
            info.hasContentRating = true;
        } else if (name == QLatin1String("p") && parent == QLatin1String("description")) {
            // One entry per paragraph, with an empty string where xml:lang is absent. Only the
            // direct parent is checked, so paragraphs of a release's description count too.
            info.descriptionLanguages << language;
        }
        // Holds the type attribute of whichever element this is; it is consulted only for <url>.
        const QString url = xml.attributes().value(QLatin1String("type")).toString();
        // A <name> qualifies only inside <developer>. The component's own <name> is pushed like a
        // container and popped at its end tag, with its text ignored.
        const bool textElement = name == QLatin1String("id") || name == QLatin1String("launchable")
                                 || name == QLatin1String("url") || name == QLatin1String("summary")
                                 || name == QLatin1String("developer_name") || name == QLatin1String("image")
                                 || (name == QLatin1String("name") && parent == QLatin1String("developer"));
        if (!textElement) {
            open << name;
            continue;
        }
        const QString text = xml.readElementText(); // consumes the end element
        // The parent check keeps an <id> nested elsewhere from replacing the component's own; its
        // text is read and dropped.
        if (name == QLatin1String("id") && parent == QLatin1String("component"))
            info.id = text;
        else if (name == QLatin1String("launchable"))
            info.launchable = text;
        else if (name == QLatin1String("url") && url == QLatin1String("homepage"))
            info.homePage = text;
        else if (name == QLatin1String("summary") && parent == QLatin1String("component"))
            info.summaries.insert(language, text);
        else if (name == QLatin1String("developer_name"))
            info.legacyDeveloperName = text;
        else if (name == QLatin1String("image") && parent == QLatin1String("screenshot"))
            info.screenshots << text;
        else if (name == QLatin1String("name"))
            info.developerName = text;
    }
    return info;
}

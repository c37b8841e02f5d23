#pragma once

#include "platform/NtfsNames.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <vector>

// n >= 1 in decimal, at least three digits: 1 -> "001", 42 -> "042", 1234 -> "1234".
QString FormatFileNumber(int n);

// Only the ASCII capitals A to Z become small letters; every other character stays.
QString lowerAsciiLetters(QString text);

// Extensions a rename refuses: none, those of programs and system files, and any that
// would lead out of the folder ('/') or put a literal wildcard into every new name.
bool isRefusedExtension(const QString& ext);
// The same for each member of a list "jpg;jpeg", an empty member included.
bool isRefusedMask(const QString& ext);

// The new name of the entry numbered `number`: common name, the separator when one is
// used (empty when not), the number, a dot and the extension.
QString numberedName(const QString& commonName, const QString& separator, int number, const QString& ext);

// The names numberedName gives for one common name, separator and extension, as the file
// system holds them.
class NumberedNames {
public:
    NumberedNames(const QString& commonName, const QString& separator, const QString& ext);
    // Is `name` the name of some number n >= 1, its digits as FormatFileNumber writes them?
    bool contains(QByteArrayView name) const { return numberOf(name).has_value(); }
    // The number n when `name` is the name of n.
    std::optional<int> numberOf(QByteArrayView name) const;
    // The name of number n >= 1: fileSystemName(numberedName(...)), without the text between.
    QByteArray nameOf(int number) const;
    void appendNameOf(int number, QByteArray& to) const;

private:
    void write(char* out, const char* reversedDigits, int length) const;

    QByteArray prefix_;
    QByteArray suffix_;
};

// The names of a series whose mask may be a list ("jpg;jpeg"): each entry's name keeps the
// member of the list its old name ends in. A single extension is a list of one.
class MaskNumberedNames {
public:
    MaskNumberedNames(const QString& commonName, const QString& separator, const QString& mask);
    // The number n when `name` is the name of n in the series of one of the members.
    std::optional<int> numberOf(QByteArrayView name) const;
    // The series the entry now named `oldName` is numbered in, and its member of the list.
    const NumberedNames& of(QByteArrayView oldName) const { return series_[memberIndex(oldName)]; }
    // A single extension: every entry's series is the first, whatever its name.
    bool isSingle() const { return series_.size() == 1; }
    const NumberedNames& first() const { return series_.front(); }
    const QString& extensionOf(QByteArrayView oldName) const { return extensions_[memberIndex(oldName)]; }

private:
    std::size_t memberIndex(QByteArrayView oldName) const;

    ExtensionMembers members_;
    std::vector<QString> extensions_;
    std::vector<NumberedNames> series_;
};

// The number a run of ASCII digits stands for when FormatFileNumber writes that number so.
std::optional<int> formattedNumber(QByteArrayView digits);

// The first character of a common name that no new name may hold, because it cannot be
// seen, breaks a line or reorders what follows (see hidesOrMovesText), or stands for a byte
// that is not UTF-8: as the list would show it escaped ("\\u200B"). Empty when there is none.
QString hiddenCharacterIn(const QString& commonName);
// The common name a folder's name presets: that name without such characters.
QString commonNameOfFolder(const QString& folderName);

// The longest name, in bytes, the program gives an entry: the system's limit for a name,
// whatever more a file system would take, so that every name it makes can be taken back.
inline constexpr qsizetype LongestNewNameBytes = 255;

// The rename's log line for one entry: "old...new - Ok" when it was renamed, else " - Skip";
// both names as shownName() gives them.
QString renameLogLine(const QString& shownOldName, const QString& shownNewName, bool renamed);

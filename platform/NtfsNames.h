#pragma once

#include <QString>
#include <QStringView>

// How Windows compares and orders names on NTFS: every UTF-16 code unit is upcased on its
// own (Unicode simple uppercase, as NTFS's upcase table does; surrogates stay as they are),
// and names are ordered by the binary value of those upcased units.

char16_t ntfsUpcase(char16_t unit);
// Upcases the string in place, unit by unit.
void ntfsUpcaseInPlace(QString& text);
QString ntfsUpcased(QStringView text);

// "*." + extension as a Windows wildcard pattern, matched against upcased names: the name
// ends in "." + extension; '*' in the extension stands for any run of characters, '?' for
// exactly one character (a surrogate pair counts as one); an empty extension matches names
// without a dot.
class ExtensionPattern {
public:
    explicit ExtensionPattern(const QString& extension);
    bool matchesUpcased(QStringView upcasedName) const;

private:
    bool matchesWildcards(QStringView name) const;

    QString pattern_; // "*." + the upcased extension
    QString suffix_;  // "." + the upcased extension, when it holds no wildcard
    bool hasWildcards_ = false;
    bool matchesDotless_ = false;
};

#pragma once

#include <QString>

// n >= 1 in decimal, at least three digits: 1 -> "001", 42 -> "042", 1234 -> "1234".
QString FormatFileNumber(int n);

// Only the ASCII capitals A to Z become small letters; every other character stays.
QString lowerAsciiLetters(QString text);

// Extensions a rename refuses: none, those of programs and system files, and any that
// would lead out of the folder ('/') or put a literal wildcard into every new name.
bool isRefusedExtension(const QString& ext);

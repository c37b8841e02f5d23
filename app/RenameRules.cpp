/*
 * Pure text rules for the names a rename gives and the lines it logs. numberedName pads its number
 * through FormatFileNumber to at least three digits: 7 gives 007, 42 gives 042, and 1234 stays
 * whole.
 */
#include "RenameRules.h"

#include <QStringList>

QString FormatFileNumber(int n)
{
    const QString digits = QString::number(n);
    if (n < 10)
        return QStringLiteral("00") + digits;
    if (n < 100)
        return QStringLiteral("0") + digits;
    return digits;
}

// Other letters, accented ones included, are left as they are, whatever the locale.
QString lowerAsciiLetters(QString text)
{
    for (QChar& c : text) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return text;
}

// The list is matched case-sensitively, so ext is expected in lower case and without its dot.
bool isRefusedExtension(const QString& ext)
{
    static const QStringList refused = {QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("dll"),
                                        QStringLiteral("sys"), QStringLiteral("vxd"), QStringLiteral("ini"),
                                        QStringLiteral("bin")};
    return ext.isEmpty() || refused.contains(ext) || ext.contains(QLatin1Char('/'))
        || ext.contains(QLatin1Char('*')) || ext.contains(QLatin1Char('?'));
}

QString numberedName(const QString& commonName, const QString& separator, int number, const QString& ext)
{
    return commonName + separator + FormatFileNumber(number) + QLatin1Char('.') + ext;
}

QString renameLogLine(const QString& shownOldName, const QString& newName, bool renamed)
{
    return shownOldName + QStringLiteral("...") + newName
        + (renamed ? QStringLiteral(" - Ok") : QStringLiteral(" - Skip"));
}

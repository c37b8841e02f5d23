#include "RunTexts.h"

QString renameSummaryLine(qint32 language, qint32 renamed, qint32 skipped)
{
    if (language == 1)
        return QString::number(renamed) + QStringLiteral(" файла(ов) переименовано, ") + QString::number(skipped)
               + QStringLiteral(" пропущено.");
    return QString::number(renamed) + QStringLiteral(" file(s) were renamed, ") + QString::number(skipped)
           + QStringLiteral(" skipped.");
}

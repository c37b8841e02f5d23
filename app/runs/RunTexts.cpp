/*
 * Turns a language number and a run's results into finished lines of text for the list. The
 * functions keep no state and only return the text, so the caller decides when a line is shown. In
 * all three, language 1 gives Russian and any other number falls back to English.
 */
#include "RunTexts.h"

#include "DirectoryListing.h"
#include "InterruptedRenames.h"

QString renameSummaryLine(qint32 language, qint32 renamed, qint32 skipped)
{
    if (language == 1)
        return QString::number(renamed) + QStringLiteral(" файла(ов) переименовано, ") + QString::number(skipped)
               + QStringLiteral(" пропущено.");
    // With 3 renamed and 1 skipped this reads "3 file(s) were renamed, 1 skipped."; the wording
    // does not vary with the number.
    return QString::number(renamed) + QStringLiteral(" file(s) were renamed, ") + QString::number(skipped)
           + QStringLiteral(" skipped.");
}

QString waitingForTheFolderLine(qint32 language)
{
    return language == 1 ? QStringLiteral("Ожидание другого переименования в этой папке...")
                         : QStringLiteral("Waiting for another run on this folder...");
}

QString recoveryLogLine(qint32 language, const RecoveredStep& step)
{
    const bool russian = language == 1;
    const QString from = displayName(step.from);
    const QString to = displayName(step.to);
    switch (step.outcome) {
    case RecoveredStep::Outcome::Completed:
        return from + QStringLiteral("...") + to
               + (russian ? QStringLiteral(" - Завершено (было прервано)")
                          : QStringLiteral(" - Completed (interrupted before)"));
    case RecoveredStep::Outcome::PutBack:
        return from + QStringLiteral("...") + to
               + (russian ? QStringLiteral(" - Восстановлено (было прервано)")
                          : QStringLiteral(" - Restored (interrupted before)"));
    // Unlike the other outcomes, this one names only `to`, since the line tells of a removed
    // placeholder and not of a move between two names.
    case RecoveredStep::Outcome::Removed:
        return to
               + (russian ? QStringLiteral(" - Удалено: заготовка прерванного переименования")
                          : QStringLiteral(" - Removed: placeholder of an interrupted rename"));
    case RecoveredStep::Outcome::LeftAsItIs:
        return from + QStringLiteral("...") + to
               + (russian ? QStringLiteral(" - Оставлено под временным именем")
                          : QStringLiteral(" - Left under a temporary name"));
    }
    // Reached only by a value outside the cases above. With no default label, a compiler can warn
    // when a new outcome has no case.
    return {};
}

#include "FolderTurn.h"

#include "DirectoryListing.h"
#include "RunHost.h"
#include "ShownNames.h"

namespace {

QString pick(qint32 language, const QString& english, const QString& russian)
{
    return language == 1 ? russian : english;
}

} // namespace

FolderTurn::FolderTurn(int directoryFd, const QString& folderPath, RunHost& host)
{
    bool waited = false;
    const FolderRunLock::Outcome outcome = lock_.take(
        directoryFd,
        {[&] {
             waited = true;
             host.addLine(pick(host.language(), QStringLiteral("Waiting for another run on this folder..."),
                               QStringLiteral("Ожидание другого переименования в этой папке...")));
         },
         [&] {
             host.yieldToEventLoop();
             return host.runInProgress();
         }});
    if (outcome == FolderRunLock::Outcome::Cancelled) {
        cancelled_ = true;
        return;
    }
    if (waited)
        host.clearList();
    if (outcome != FolderRunLock::Outcome::Taken)
        return;
    journal_ = RenameJournal(lock_, directoryFd, folderPath);
    // A run started within another one on this folder finds it between two entries, its
    // recovery done: there is nothing of an interrupted run to finish.
    if (lock_.nested())
        return;
    for (const RecoveredStep& step : finishInterruptedSteps(directoryFd, journal_))
        host.addLine(recoveryLogLine(step, host.language()));
}

QString recoveryLogLine(const RecoveredStep& step, qint32 language)
{
    const QString from = shownName(step.from);
    const QString to = shownName(step.to);
    switch (step.outcome) {
    case RecoveredStep::Outcome::Completed:
        return from + QStringLiteral("...") + to
               + pick(language, QStringLiteral(" - Completed (interrupted before)"),
                      QStringLiteral(" - Завершено (было прервано)"));
    case RecoveredStep::Outcome::PutBack:
        return from + QStringLiteral("...") + to
               + pick(language, QStringLiteral(" - Restored (interrupted before)"),
                      QStringLiteral(" - Восстановлено (было прервано)"));
    case RecoveredStep::Outcome::Removed:
        return to
               + pick(language, QStringLiteral(" - Removed: placeholder of an interrupted rename"),
                      QStringLiteral(" - Удалено: заготовка прерванного переименования"));
    case RecoveredStep::Outcome::LeftAsItIs:
        return from + QStringLiteral("...") + to
               + pick(language, QStringLiteral(" - Left under a temporary name"),
                      QStringLiteral(" - Оставлено под временным именем"));
    }
    return {};
}

/*
 * The constructor does the work in stages, each resting on the one before: it takes the folder's
 * lock, builds the journal on that lock, then finishes the steps an interrupted run left there and
 * logs them. An early return leaves the later stages undone, with the journal as default
 * constructed. The lock is a member, so the folder stays held after the constructor ends.
 */
#include "FolderTurn.h"

#include "DirectoryListing.h"
#include "InfoListBox.h"
#include "Settings.h"

FolderTurn::FolderTurn(int directoryFd, const QString& folderPath, InfoListBox& list, const Pick& pick,
                       const std::function<void()>& yield)
{
    const FolderRunLock::Outcome outcome = lock_.take(
        directoryFd, {[&] {
                          list.addLine(pick(QStringLiteral("Waiting for another run on this folder..."),
                                            QStringLiteral("Ожидание другого переименования в этой папке...")));
                      },
                      [&] {
                          // Yielding comes first, because a cancel can only clear RenameInProgress
                          // while events are handled; reading the flag afterwards lets that cancel
                          // end this wait without another round.
                          yield();
                          return RenameInProgress;
                      }});
    if (outcome == FolderRunLock::Outcome::Cancelled) {
        cancelled_ = true;
        return;
    }
    // Without a lock the object is still usable: cancelled() stays false and the journal records
    // nothing.
    if (outcome != FolderRunLock::Outcome::Taken)
        return;
    journal_ = RenameJournal(lock_, directoryFd, folderPath);
    // A run started within another one on this folder finds it between two entries, its
    // recovery done: there is nothing of an interrupted run to finish.
    if (lock_.nested())
        return;
    for (const RecoveredStep& step : finishInterruptedSteps(directoryFd, journal_))
        list.addLine(recoveryLogLine(step, pick));
}

QString recoveryLogLine(const RecoveredStep& step, const FolderTurn::Pick& pick)
{
    const QString from = displayName(step.from);
    const QString to = displayName(step.to);
    switch (step.outcome) {
    case RecoveredStep::Outcome::Completed:
        return from + QStringLiteral("...") + to
               + pick(QStringLiteral(" - Completed (interrupted before)"),
                      QStringLiteral(" - Завершено (было прервано)"));
    case RecoveredStep::Outcome::PutBack:
        return from + QStringLiteral("...") + to
               + pick(QStringLiteral(" - Restored (interrupted before)"),
                      QStringLiteral(" - Восстановлено (было прервано)"));
    case RecoveredStep::Outcome::Removed:
        return to
               + pick(QStringLiteral(" - Removed: placeholder of an interrupted rename"),
                      QStringLiteral(" - Удалено: заготовка прерванного переименования"));
    case RecoveredStep::Outcome::LeftAsItIs:
        return from + QStringLiteral("...") + to
               + pick(QStringLiteral(" - Left under a temporary name"),
                      QStringLiteral(" - Оставлено под временным именем"));
    }
    // Reached only by an outcome that has no case above; the caller then adds an empty line.
    return {};
}

#include "FolderTurn.h"

#include "InterruptedRenames.h"
#include "RunHost.h"
#include "RunTexts.h"

void FolderTurn::take(int directoryFd, const QString& folderPath, RunHost& host)
{
    journal_ = RenameJournal();
    const FolderRunLock::Outcome outcome = lock_.take(
        directoryFd, {[&host] { host.addLine(waitingForTheFolderLine(host.language())); },
                      [&host] {
                          host.yieldToEventLoop();
                          return host.runInProgress();
                      }});
    cancelled_ = outcome == FolderRunLock::Outcome::Cancelled;
    if (outcome != FolderRunLock::Outcome::Taken)
        return;
    journal_ = RenameJournal(lock_, directoryFd, folderPath);
    // A run started within another one on this folder finds it between two entries, its
    // recovery done: there is nothing of an interrupted run to finish.
    if (lock_.nested())
        return;
    for (const RecoveredStep& step : finishInterruptedSteps(directoryFd, journal_))
        host.addLine(recoveryLogLine(host.language(), step));
}

#pragma once

#include <QString>

// The summary that ends a rename and an undo: how many entries the run renamed and skipped.
QString renameSummaryLine(qint32 language, qint32 renamed, qint32 skipped);

struct RecoveredStep;

// Shown while a run waits for another run on the same folder to end.
QString waitingForTheFolderLine(qint32 language);

// The line for one step of an interrupted run that a run's recovery finished.
QString recoveryLogLine(qint32 language, const RecoveredStep& step);

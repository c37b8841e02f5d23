#pragma once

#include <QString>

// The summary that ends a rename and an undo: how many entries the run renamed and skipped.
QString renameSummaryLine(qint32 language, qint32 renamed, qint32 skipped);

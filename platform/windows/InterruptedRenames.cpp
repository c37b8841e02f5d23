#include "platform/InterruptedRenames.h"

#include "platform/RenameJournal.h"

// The journal records no step on Windows (RenameJournal), so no run leaves one to finish.
std::vector<RecoveredStep> finishInterruptedSteps(const Folder&, RenameJournal& journal)
{
    journal.compact();
    return {};
}

// The Windows build records no step in two calls (RenameJournal): there is nothing to finish.
#include "platform/InterruptedRenames.h"

#include "platform/RenameJournal.h"

std::vector<RecoveredStep> finishInterruptedSteps(const Folder&, RenameJournal&)
{
    return {};
}

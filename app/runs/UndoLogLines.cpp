/*
 * Packs the outcomes of an undo's steps 64 to a word and builds a line from the record only when
 * it is asked for.
 */
#include "app/runs/UndoLogLines.h"

#include "app/runs/RenameRules.h"
#include "platform/ShownNames.h"

#include <utility>

UndoLogLines::UndoLogLines(std::shared_ptr<const UndoSource> record) : record_(std::move(record))
{
    // Rounded up to whole words: 65 entries give (65 + 63) / 64 = 2.
    backBits_.reserve((static_cast<std::size_t>(record_->size()) + 63) / 64);
}

void UndoLogLines::addOutcome(bool back)
{
    if (steps_ % 64 == 0)
        backBits_.push_back(0);
    if (back)
        backBits_.back() |= quint64(1) << (steps_ % 64);
    ++steps_;
}

QString UndoLogLines::line(std::size_t step) const
{
    // Of 5 entries, step 0 is entry 4, the newest.
    const qsizetype entry = record_->size() - 1 - static_cast<qsizetype>(step);
    const bool back = (backBits_[step / 64] >> (step % 64) & 1) != 0;
    return renameLogLine(shownName(record_->newName(entry)), shownName(record_->oldName(entry)), back);
}

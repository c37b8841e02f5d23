/*
 * Keeps a checked undo record with its folder's path, and reads its entries afresh at each call of
 * entries(), giving null when that read yields nothing.
 */
#include "app/runs/OfferedUndo.h"

#include "app/runs/RemainingUndo.h"

#include <utility>

OfferedUndo::OfferedUndo(CheckedUndo checked, QString folderPath)
    : checked_(std::move(checked)), folderPath_(std::move(folderPath))
{
}

std::shared_ptr<const UndoSource> OfferedUndo::entries(QString* note, const std::function<void()>& betweenChunks) const
{
    std::optional<SavedUndo> saved = checked_.read(note, betweenChunks);
    if (!saved)
        return nullptr;
    return std::make_shared<const RemainingUndo>(std::move(*saved), folderPath_);
}

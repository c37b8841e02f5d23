/*
 * Copies an undo source, whole or cut down to chosen entries, into a SavedUndo of its own; an
 * UndoRest then keeps such a copy with its folder path.
 */
#include "app/UndoRest.h"

#include <QFile>
#include <utility>

UndoRest::UndoRest(SavedUndo saved, QString folderPath) : saved_(std::move(saved)), folderPath_(std::move(folderPath))
{
}

SavedUndo savedUndoOf(const UndoSource& source, const std::vector<qsizetype>* indices)
{
    SavedUndo saved;
    saved.folderPath = QFile::encodeName(source.folderPath());
    saved.folder = source.folder();
    saved.movedTogether = source.movedTogether();
    saved.fence = source.fence();
    const auto add = [&](qsizetype index) {
        saved.entries.push_back({source.oldName(index).toByteArray(), source.newName(index), source.identity(index)});
    };
    // Null takes every entry; an empty list is not null and saves none, though the folder and
    // fence are still filled in.
    if (indices) {
        saved.entries.reserve(indices->size());
        for (const qsizetype index : *indices)
            add(index);
    } else {
        saved.entries.reserve(std::size_t(source.size()));
        for (qsizetype index = 0; index < source.size(); ++index)
            add(index);
    }
    return saved;
}

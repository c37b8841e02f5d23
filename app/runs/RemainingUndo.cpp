/*
 * Copies what an undo source holds into the form the state folder keeps, either as a list in
 * memory or entry by entry while the record is written. Both ways take the folder's part from
 * folderOf().
 */
#include "app/runs/RemainingUndo.h"

#include <QFile>
#include <cstring>
#include <utility>

RemainingUndo::RemainingUndo(SavedUndo saved, QString folderPath)
    : saved_(std::move(saved)), folderPath_(std::move(folderPath))
{
}

namespace {

SavedUndoFolder folderOf(const UndoSource& source)
{
    return {QFile::encodeName(source.folderPath()), source.folder(), source.movedTogether(), source.cutoff()};
}

void fill(const UndoSource& source, qsizetype index, SavedUndoEntry& entry)
{
    const QByteArrayView oldName = source.oldName(index);
    entry.oldName.resize(oldName.size()); // keeps its room for the next one
    // An empty view may have a null pointer, which memcpy must not be given even for zero bytes.
    if (!oldName.isEmpty())
        std::memcpy(entry.oldName.data(), oldName.data(), std::size_t(oldName.size()));
    // The entry is reused and appendNewName() adds to what is there, so the last name has to go
    // first.
    entry.newName.truncate(0);
    source.appendNewName(index, entry.newName);
    entry.identity = source.identity(index);
}

} // namespace

SavedUndo savedUndoOf(const UndoSource& source, const std::vector<qsizetype>& indices)
{
    SavedUndo saved;
    // Assigns the base part alone; the entries are added below.
    static_cast<SavedUndoFolder&>(saved) = folderOf(source);
    saved.reserve(indices.size());
    for (const qsizetype index : indices)
        saved.add(source.oldName(index), source.newName(index), source.identity(index));
    return saved;
}

UndoFile saveUndoOf(const UndoSource& source, UndoFileToReplace replacing, const std::function<void()>& betweenChunks)
{
    return saveUndo(
        folderOf(source), std::size_t(source.size()),
        [&source](std::size_t i, SavedUndoEntry& entry) { fill(source, qsizetype(i), entry); }, replacing,
        betweenChunks);
}

// The Windows build keeps the undo of the last run in memory for the session only: no record
// is written, so none is offered after the program is closed.
#include "platform/UndoRecordFile.h"

QByteArray savedUndoPath(const EntryIdentity&)
{
    return {};
}

UndoFile saveUndo(const SavedUndo&)
{
    return 0;
}

UndoFile saveUndo(const SavedUndoFolder&, std::size_t, const std::function<void(std::size_t, SavedUndoEntry&)>&,
                  UndoFileToReplace, const std::function<void()>&)
{
    return 0;
}

std::optional<CheckedUndo> checkUndo(const EntryIdentity&, QString*)
{
    return std::nullopt;
}

std::optional<SavedUndo> CheckedUndo::read(QString*, const std::function<void()>&) const
{
    return std::nullopt;
}

void forgetUndo(const EntryIdentity&, UndoFile)
{
}

void removeUnfinishedUndoWrite(const EntryIdentity&)
{
}

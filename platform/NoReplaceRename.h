#pragma once

#include "platform/Folder.h"

#include <QByteArray>

class RenameJournal;

// Renames `from` to `to`, both relative to `folder`, and never replaces an existing
// entry. Both are bare names (no '/', no NUL); a symbolic link is renamed itself. False on
// any failure (target exists, source vanished, name too long, ...), and nothing changes.
//
// Where the file system refuses RENAME_NOREPLACE (it answers ENOSYS or EOPNOTSUPP, or EINVAL
// where it is not one known to honour the flag; elsewhere EINVAL is about the names, and the
// rename fails),
// the rename takes two steps (NoReplaceRenameFallback.h), recorded in `journal` before the
// first so that a run killed between them is finished by the next (finishInterruptedSteps).
// Given a journal that cannot record them, the steps are refused (false) and the journal
// says so (twoStepsRefused); without a journal (tools, tests) they are taken unrecorded.
bool renameNoReplace(const Folder& folder, const QByteArray& from, const QByteArray& to,
                     RenameJournal* journal = nullptr);

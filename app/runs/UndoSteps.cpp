#include "app/runs/UndoSteps.h"

#include "app/runs/OfferedUndo.h"
#include "app/runs/RemainingUndo.h"
#include "app/runs/RunHost.h"
#include "app/runs/UndoKeeper.h"
#include "app/texts/Texts.h"
#include "platform/DirectoryListing.h"
#include "platform/EntryIdentity.h"
#include "platform/FolderNameRules.h"
#include "platform/NoReplaceRename.h"

#include <algorithm>
#include <utility>

UndoSteps::UndoSteps(UndoKeeper::KeptUndo undone, std::function<qint64()> countNow)
    : undone_(std::move(undone)), record_(undone_.record), countNow_(std::move(countNow))
{
}

// Through the run's own folder only: a folder that vanished, or another one put in its
// place, gets Skip lines. A record offered from the state folder is read first, from the
// file that was checked when it was offered: one that fails its check now changes nothing.
void UndoSteps::prepare(RunHost& host)
{
    host_ = &host;
    if (const auto offered = std::dynamic_pointer_cast<const OfferedUndo>(record_)) {
        QString note;
        record_ = offered->entries(&note, [&host] { host.yieldToEventLoop(); });
        if (!record_) {
            qWarning("%s", qPrintable(note));
            host.addLine(localized(host.language(), Texts::UndoRecordUntrusted));
            untrusted_ = true;
            record_ = std::make_shared<const RemainingUndo>(SavedUndo(), offered->folderPath());
            return;
        }
    }
    lines_ = std::make_shared<UndoLogLines>(record_);
    folder_ = Folder::open(record_->folderPath());
    sameFolder_ = folder_.isOpen() && directoryIdentity(folder_) == record_->folder();
    if (sameFolder_)
        turn_.take(folder_, record_->folderPath(), host);
    sameFolder_ = sameFolder_ && !turn_.cancelled();
    if (!record_->movedTogether())
        return;
    position_.assign(static_cast<std::size_t>(record_->size()), SIZE_MAX);
    for (qsizetype index = 0; index < record_->size(); ++index) {
        const qsizetype entry = record_->size() - 1 - index;
        const QByteArray newName = record_->newName(entry);
        if (sameFolder_ && record_->isStill(entry, entryIdentity(folder_, newName))) {
            position_[static_cast<std::size_t>(index)] = from_.size();
            from_.push_back(newName);
            to_.push_back(record_->oldName(entry).toByteArray());
        }
    }
    // Where the folder ignores case, a name to go back to is held by the member under that
    // name in another case, which goes back too.
    constexpr std::size_t NamesToTellCaseBy = 16;
    const std::vector<QByteArrayView> existing(
        from_.begin(), from_.begin() + std::ptrdiff_t(std::min(from_.size(), NamesToTellCaseBy)));
    const FolderNameRules rules = sameFolder_ ? folderNameRules(folder_, existing) : FolderNameRules();
    plan_.emplace(from_, to_, folderNameFold(rules));
    moveFolder_ = std::make_unique<RenumberFolder>(folder_, turn_.journal());
    moves_ = std::make_unique<TwoStepMoves>(*plan_, from_, to_, temporaryNamePrefix(QString()), *moveFolder_);
}

StepOutcome UndoSteps::stepTogether(qsizetype index, bool live)
{
    const qsizetype entry = record_->size() - 1 - index;
    const std::size_t position = position_[static_cast<std::size_t>(index)];
    bool back = false;
    if (position != SIZE_MAX) {
        while (!moves_->advance(position, !live || turn_.refusedUnrecorded())) {
            host_->yieldToEventLoop();
            live = host_->runInProgress();
        }
        back = moves_->at(position) == TwoStepMoves::At::Target;
    }
    if (!back && !live)
        notReached_.push_back(entry);
    lines_->addOutcome(back);
    return {back, QString()};
}

StepOutcome UndoSteps::step(qsizetype index, bool live)
{
    if (record_->movedTogether())
        return stepTogether(index, live);
    const qsizetype entry = record_->size() - 1 - index;
    const QByteArray newName = record_->newName(entry);
    const QByteArray oldName = record_->oldName(entry).toByteArray();
    live = live && !turn_.refusedUnrecorded();
    const bool back = live && sameFolder_ && record_->isStill(entry, entryIdentity(folder_, newName))
                      && renameNoReplace(folder_, newName, oldName, turn_.journal());
    if (!live)
        notReached_.push_back(entry);
    if (!back)
        turn_.refusedUnrecorded();
    lines_->addOutcome(back);
    return {back, QString()};
}

QString UndoSteps::summary(InterfaceLanguage language, qint32 restored, qint32 skipped) const
{
    return localized(language, Texts::RenameSummary, QString::number(restored), QString::number(skipped));
}

void UndoSteps::finish(UndoKeeper& kept, quint64 runNumber)
{
    // The list holds the lines, and with them the record they are drawn from.
    lines_.reset();
    // Neither kept nor forgotten: the next start checks it again.
    if (untrusted_)
        return;
    if (notReached_.empty()) {
        UndoKeeper::forgetUndone(undone_);
        return;
    }
    // Cancelled before it began, it leaves the record as it was kept, on disk too (and it
    // never held the folder, whose record only the folder's holder writes); one offered from
    // the state folder goes back to its file, its entries out of memory again.
    if (notReached_.size() == std::size_t(record_->size())) {
        kept.keepRest(undone_, undone_.record, runNumber);
        return;
    }
    const std::vector<qsizetype> inOrder(notReached_.rbegin(), notReached_.rend());
    kept.keepRest(undone_, std::make_shared<const RemainingUndo>(savedUndoOf(*record_, inOrder), record_->folderPath()),
                  runNumber);
}

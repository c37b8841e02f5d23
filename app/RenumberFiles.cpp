#include "Unit1.h"

#include "Dialogs.h"
#include "DirectoryHandle.h"
#include "DirectoryListing.h"
#include "EntryIdentity.h"
#include "FolderNameRules.h"
#include "InfoListBox.h"
#include "InterruptedRenames.h"
#include "RenameRules.h"
#include "RenameRun.h"
#include "RenumberFolder.h"
#include "RenumberPlan.h"
#include "Settings.h"
#include "ui_Unit1.h"

#include <vector>

// The rename's checks, question and save; then every entry the rename would collect ends
// under the series name of its position, whichever member held that name before.
void TForm1::RenumberFiles()
{
    // Its members trade names in two steps, so it never starts inside another run.
    if (runActive())
        return;
    const DirectoryHandle folder = DirectoryHandle::open(Dir);
    const std::optional<QString> checkedName = checkedCommonName(folder);
    if (!checkedName)
        return;
    const QString& commonName = *checkedName;
    const bool confirmed = dialogs_.confirm(
        this, pick(QStringLiteral("Confirmation"), QStringLiteral("Подтверждение")),
        pick(QStringLiteral("Renumber all ") + Ext + QStringLiteral("-files without gaps?"),
             QStringLiteral("Перенумеровать все ") + Ext + QStringLiteral("-файлы без пропусков?")));
    if (!confirmed)
        return;

    SaveSettings();

    const quint64 generation = ++listGeneration_;
    listing_.reset();
    const auto expectedCount = static_cast<std::size_t>(ui->InfoList->count());
    ui->InfoList->clear();
    const RenameRun run(runsActive_);
    const FollowedLog followed(*ui->InfoList);
    const quint64 runNumber = ++runsStarted_;
    RenameRecord record(Dir, directoryIdentity(folder.fd()).value_or(EntryIdentity()));
    record.setMovedTogether();

    // The members take each other's names, so the form of the names is fixed for the run.
    const QString separator = ui->SeparatorCheck->isChecked() ? Separator : QString();
    std::vector<QByteArray> collected;
    FolderNameRules rules;
    if (folder.isNamedBy(Dir)) {
        const NumberedNames series(commonName, separator, Ext);
        finishInterruptedRenames(folder.fd(), Ext, [&series](QByteArrayView name) { return series.contains(name); });
        const EntryNames names = listMatchingEntries(folder.fd(), Ext, expectedCount);
        collected.reserve(names.size());
        for (const QByteArrayView name : names)
            collected.push_back(name.toByteArray());
        rules = folderNameRules(folder.fd(), std::vector<QByteArrayView>(names.begin(), names.end()));
    }
    const RenumberPlan plan(commonName, separator, Ext, rules, std::move(collected));
    const std::vector<QByteArray>& oldNames = plan.oldNames();
    const std::vector<QByteArray>& newNames = plan.newNames();
    record.reserve(static_cast<qsizetype>(plan.size()), 0);

    RenumberFolder moveFolder(folder.fd());
    TwoStepMoves moves(plan.moves(), oldNames, newNames, temporaryNamePrefix(Ext), moveFolder);
    moves.onLanded = [&](std::size_t i) {
        if (const std::optional<EntryIdentity> entry = entryIdentity(folder.fd(), newNames[i]))
            record.add(oldNames[i], newNames[i], *entry);
    };

    qint32 renamed = 0;
    qint32 skipped = 0;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        // One yield before each rename, as the rename yields before each entry.
        do
            yieldToEventLoop();
        while (!moves.advance(i, !RenameInProgress));
        const bool ok = moves.at(i) == TwoStepMoves::At::Target;
        if (ok)
            ++renamed;
        else
            ++skipped;
        ui->InfoList->addLine(renameLogLine(displayName(oldNames[i]), plan.step(i).newName, ok));
    }

    ui->InfoList->addLine(summaryLine(renamed, skipped));
    keepRun(std::move(record), runNumber);
    writeOwedCountLine(generation, static_cast<qint64>(plan.size()));
}

#include "Unit1.h"

#include "Dialogs.h"
#include "DirectoryHandle.h"
#include "DirectoryListing.h"
#include "EntryIdentity.h"
#include "InfoListBox.h"
#include "InterruptedRenames.h"
#include "RenameRules.h"
#include "RenameRun.h"
#include "RenumberFolder.h"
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
    std::vector<QByteArray> oldNames;
    std::vector<QString> newNames;
    std::vector<QByteArray> newBytes;
    if (folder.isNamedBy(Dir)) {
        const NumberedNames series(commonName, separator, Ext);
        finishInterruptedRenames(folder.fd(), Ext, [&series](QByteArrayView name) { return series.contains(name); });
        const EntryNames names = listMatchingEntries(folder.fd(), Ext, expectedCount);
        oldNames.reserve(names.size());
        newNames.reserve(names.size());
        newBytes.reserve(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            oldNames.push_back(names[i].toByteArray());
            newNames.push_back(numberedName(commonName, separator, static_cast<int>(i + 1), Ext));
            newBytes.push_back(fileSystemName(newNames.back()));
        }
    }
    record.reserve(static_cast<qsizetype>(oldNames.size()), 0);

    const TwoStepMovePlan plan(oldNames, newBytes);
    RenumberFolder moveFolder(folder.fd());
    TwoStepMoves moves(plan, oldNames, newBytes, temporaryNamePrefix(Ext), moveFolder);
    moves.onLanded = [&](std::size_t i) {
        if (const std::optional<EntryIdentity> entry = entryIdentity(folder.fd(), newBytes[i]))
            record.add(oldNames[i], newBytes[i], *entry);
    };

    qint32 renamed = 0;
    qint32 skipped = 0;
    for (std::size_t i = 0; i < oldNames.size(); ++i) {
        // One yield before each rename, as the rename yields before each entry.
        do
            yieldToEventLoop();
        while (!moves.advance(i, !RenameInProgress));
        const bool ok = moves.at(i) == TwoStepMoves::At::Target;
        if (ok)
            ++renamed;
        else
            ++skipped;
        ui->InfoList->addLine(renameLogLine(displayName(oldNames[i]), newNames[i], ok));
    }

    ui->InfoList->addLine(summaryLine(renamed, skipped));
    keepRun(std::move(record), runNumber);
    writeOwedCountLine(generation, static_cast<qint64>(oldNames.size()));
}

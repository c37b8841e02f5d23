#pragma once

#include "app/runs/FolderLockAndRecovery.h"
#include "app/runs/NameCollection.h"
#include "app/runs/RenameRecord.h"
#include "app/runs/RenameRules.h"
#include "app/runs/RunSteps.h"
#include "app/runs/TwoStepMoves.h"
#include "platform/EntryNames.h"
#include "platform/EntryOrder.h"
#include "platform/Folder.h"
#include "platform/NtfsNames.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

// What the new names are made of. The separator in use and the extension are asked for
// every entry: the switch may be toggled during the run, and a rename started inside this
// one's yields sets the extension its remaining lines then show.
struct NewNames {
    QString commonName;
    QString separatorTyped;                  // sizes the record up front
    std::function<QString()> separatorInUse; // empty while the switch is off
    std::function<QString()> extension;
    // Each photo's companions (its RAW, its sidecars) take its number with their own
    // extensions, the group moving together.
    bool companions = false;
};

// The rename's steps: every entry of the folder that matches the extension, in order, is
// renamed to the numbered name of its position, never replacing an entry; what it renamed
// is kept for an undo.
class RenameSteps : public RunSteps {
public:
    // `folder` stays open from the checks to the last rename: whatever takes the folder's
    // path meanwhile (a link, another folder) is never renamed in. `folderPath` is where
    // the record says the run was; `expectedCount` sizes the collection; the names come
    // from `collection`, in its order, the listing's where they spare reading the folder again.
    RenameSteps(Folder folder, QString folderPath, NewNames names, std::size_t expectedCount,
                NameCollection& collection);

    void prepare(RunHost& host) override;
    qsizetype count() const override { return count_; }
    // Drawn from the record, which holds all they say.
    std::shared_ptr<const LineSource> lines() const override { return lines_; }
    StepOutcome step(qsizetype index, bool live) override;
    QString summary(InterfaceLanguage language, qint32 renamed, qint32 skipped) const override;
    void finish(UndoKeeper& kept, quint64 runNumber) override;
    // The run has just counted the same extension's entries, and their new names keep it.
    qint64 owedCount() override { return photoCount_; }

private:
    EntryNames withCompanions(EntryNames photos);
    StepOutcome groupedStep(std::size_t position, bool live);
    void startGroup(std::size_t position, bool live);
    struct Group;
    Group groupAt(std::size_t start, const QString& separator);
    bool groupIsFree() const;
    bool recordGroup();

    Folder folder_;
    QString folderPath_;
    NewNames names_;
    std::size_t expectedCount_;
    NameCollection& collection_;
    // The new names' bytes, for the separator and extension they were last made with.
    std::optional<NumberedNames> series_;
    QByteArray newBytes_; // the entry's new name, in the room the last one left
    QString seriesSeparator_;
    QString seriesExtension_;
    std::optional<ExtensionMembers> members_; // of the extension last asked for
    QString membersOf_;
    FolderLockAndRecovery turn_;           // from prepare to the end of the run
    std::shared_ptr<RenameRecord> record_; // handed to the session at the end
    qsizetype count_ = 0;
    qint64 photoCount_ = 0;
    std::shared_ptr<const LineSource> lines_;
    RunHost* host_ = nullptr;
    // With companions, by position: the photo's number, and for a companion where in its
    // name the extension it keeps begins (0 for the photo, which heads its group).
    struct Grouped {
        quint32 number;
        quint32 extensionAt;
    };
    std::vector<Grouped> grouped_; // empty where no photo has a companion
    NameFold fold_;
    // The group under way: its positions [start, end), the separator it was started with,
    // each member's new name and extension, and its record in the folder's journal.
    struct Group {
        std::size_t start = 0;
        std::size_t end = 0;
        QString separator;
        std::vector<QByteArray> newNames;
        std::vector<QString> extensions;
        bool moving = false; // every new name was free and the group is recorded
        bool failed = false; // a member's rename failed: the rest stay
        bool someMoved = false;
        std::vector<RenameJournal::StepId> recorded;
    };
    Group group_;
    // The groups recorded ahead of their turn with the one under way, by their first position,
    // with the new names they were recorded with.
    struct RecordedAhead {
        FolderLockAndRecovery::GroupRecord steps;
        std::vector<QByteArray> newNames;
    };
    std::map<std::size_t, RecordedAhead> ahead_;
    void endRecordedAhead();
};

#pragma once

#include "app/runs/Companions.h"
#include "app/runs/ListedNames.h"
#include "app/runs/PreviewStepsBase.h"
#include "app/runs/SeriesPlan.h"
#include "app/texts/InterfaceLanguage.h"
#include "platform/DirectoryListing.h"
#include "platform/EntryOrder.h"
#include "platform/Folder.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class OrderedListing;

// What the rename would do, found without doing it: the entries it would collect, in its
// order, each with its new name and whether it would be renamed or skipped, then the
// counts. The folder is read a run at a time and planned a run at a time, as a listing
// reads it, and nothing beyond what a listing of the same folder holds is kept but a
// counter per entry and, for the lines the list draws, a place and an outcome per entry.
// Nothing in the folder changes.
class PreviewSteps : public PreviewStepsBase {
public:
    // `folder` is the handle the checks passed; as with the rename, nothing is collected
    // when `folderPath` no longer names it.
    // `listedNames`, where given, are the window's listing of this folder and extension,
    // proven to be what reading it now would give: the preview reads them, not the folder.
    // They come in `order`, and so do the names the preview reads from the folder itself.
    PreviewSteps(Folder folder, const QString& folderPath, const QString& commonName, const QString& separatorInUse,
                 const QString& ext, std::shared_ptr<const ListedNames> listedNames = nullptr,
                 EntryOrder order = EntryOrder::Folder, bool companions = false);
    ~PreviewSteps() override;

    bool prepareMore() override;
    void abandon() override;
    // The entries' old names, in order: the window's listing's where given, else this
    // preview's own read's, each added as its entry is previewed. Null once let go, and where
    // companions have lines of their own among them.
    std::shared_ptr<const ListedNames> listedNames() const { return companions_ ? nullptr : listed_; }
    qsizetype count() const override { return static_cast<qsizetype>(grouped_ ? grouped_->size() : total_); }
    std::shared_ptr<const LineSource> lines() const override;
    PreviewedStep previewed(qsizetype index) override;
    // The entries of the extension, as a listing counts them.
    qint64 owedCount() override { return static_cast<qint64>(total_); }

private:
    PreviewLines* drawnLines() const override;
    bool readMore();
    void planOwnRead();
    bool planListed();
    bool previewGroups();
    struct GroupContext;
    void previewGroup(const QByteArray& photo, std::size_t number, const std::vector<Companions::Companion>& companions,
                      GroupContext& context);

    std::unique_ptr<MatchingEntryListing> listing_; // the preview's own read, where it makes one
    std::shared_ptr<ListedNames> ownNames_;         // that read's names as handed out
    std::shared_ptr<const ListedNames> listed_;     // the names stepped through: those, or the window's
    EntryOrder order_;
    std::unique_ptr<OrderedListing> ordering_; // while the names read are put in order
    std::size_t namesHeld_ = 0;                // of the names stepped through, planned so far
    std::optional<MaskSeriesPlan> plan_;
    class Lines;
    std::shared_ptr<Lines> lines_; // drawn from the listing's names, as a listing's
    bool reading_ = true;
    std::size_t runsPlanned_ = 0;
    std::size_t total_ = 0;
    // With companions, every line is previewed once the plan holds every name: a photo's
    // group moves together or not at all, as the rename moves it.
    bool companions_ = false;
    bool groupsPreviewed_ = false;
    struct GroupedLine {
        QByteArray oldName;
        PlannedStep planned;
    };
    std::shared_ptr<std::vector<GroupedLine>> grouped_;
    class GroupedLines;
    std::shared_ptr<GroupedLines> groupedLines_;
};

// One entry's line, both names as shownName() gives them: "old...new - will rename" or
// " - will skip" (Russian "будет переименован", "будет пропущен").
QString previewLine(InterfaceLanguage language, const QString& shownOldName, const QString& shownNewName, bool renames);
// As above, or " - may skip" (Russian "может быть пропущен") where the file system alone
// decides, when it is tried.
QString previewLine(InterfaceLanguage language, const QString& shownOldName, const QString& shownNewName,
                    const PlannedStep& planned);
// For lines drawn only when the list shows them: the language a line is written in and
// whether its entry would be renamed, skipped, perhaps skipped or (`inPlace`, a renumbering's
// entry already under its final name) left in place, in a byte, and the line made from that
// byte: " - In place" (Russian "На месте") for the last.
std::uint8_t packedPreviewOutcome(InterfaceLanguage language, const PlannedStep& planned, bool inPlace = false);
QString previewLine(std::uint8_t packedOutcome, const QString& shownOldName, const QString& shownNewName);
// "Preview: 5 file(s) will be renamed, 2 skipped." and its Russian form.
QString previewSummaryLine(InterfaceLanguage language, qint32 renamed, qint32 skipped);
// The same where `maySkip` of the skipped ones may be renamed after all: "Preview: 5 file(s)
// will be renamed, 1 skipped, 1 may be skipped." and its Russian form; as above when none.
QString previewSummaryLine(InterfaceLanguage language, qint32 renamed, qint32 skipped, qint32 maySkip);
// The same where `inPlace` of the skipped ones are a renumbering's entries already under their
// final names: "Preview: 5 file(s) will be renamed, 1 skipped, 2 in place."; as above when none.
QString previewSummaryLine(InterfaceLanguage language, qint32 renamed, qint32 skipped, qint32 maySkip, qint32 inPlace);

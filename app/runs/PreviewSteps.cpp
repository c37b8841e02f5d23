/*
 * Works out what a rename would do to each matching entry, without renaming anything, and builds
 * the lines that show it. The names come from a listing handed in or from the preview's own read.
 * prepareMore() is called until it gives false, each call doing one piece: reading, ordering,
 * handing existing names to plan_, and last, with companions, working out all the groups.
 * previewed() then takes the entries in rising order, because the plan's next() is given no index.
 * The functions at the end turn outcomes and totals into text.
 */
#include "app/runs/PreviewSteps.h"

#include "app/runs/Companions.h"
#include "app/runs/OrderedListing.h"
#include "app/runs/TwoStepMoves.h"
#include "app/texts/Texts.h"
#include "platform/FolderNameRules.h"
#include "platform/Utf8Text.h"

#include <QSet>

#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Enough existing names to tell whether the folder ignores case; each costs two lookups.
constexpr std::size_t NamesToTellCaseBy = 16;

// A packed outcome: the language above, what the entry would undergo in the low bits.
// A renumbering's entry already under its final name is one that skips, told apart.
enum class PackedOutcome : std::uint8_t { Skips = 0, Renames = 1, MaySkip = 2, InPlace = 3 };
// Two bits hold the four outcomes, which makes the mask 3 and leaves six bits, room for 64
// languages.
constexpr int OutcomeBits = 2;
constexpr std::uint8_t OutcomeMask = (1 << OutcomeBits) - 1;
static_assert(InterfaceLanguages.size() <= 1 << (8 - OutcomeBits), "every language fits above the outcome");

} // namespace

// The preview's lines, each drawn from its entry's name (kept by a listing, this preview's
// own or the window's) and its position's new name, with the member of the mask its old
// name ends in.
class PreviewSteps::Lines final : public PreviewLines {
public:
    Lines(std::shared_ptr<const ListedNames> names, const QString& commonName, const QString& separator,
          const QString& ext)
        : names_(std::move(names)), members_(ext)
    {
        // Each distinct member of the mask gets its own series. A repeated one is passed over,
        // which keeps extensions_ and series_ parallel, index for index.
        for (const QString& member : members_.isList() ? members_.members() : QStringList{ext}) {
            if (std::find(extensions_.begin(), extensions_.end(), member) != extensions_.end())
                continue;
            extensions_.push_back(member);
            series_.emplace_back(commonName, separator, member);
        }
    }
    // The names stepped through, where they are put in order after being read.
    void useNames(std::shared_ptr<const ListedNames> names) { names_ = std::move(names); }

private:
    QByteArrayView oldName(std::size_t index) const override { return names_->name(index); }
    QByteArray newName(std::size_t index, QByteArrayView oldName) const override
    {
        // Positions count from 0 and numbers from 1, so the entry at index 4 is shown with number
        // 5. All members share this one count.
        return seriesOf(oldName).nameOf(static_cast<int>(index + 1));
    }
    const NumberedNames& seriesOf(QByteArrayView oldName) const
    {
        if (series_.size() == 1)
            return series_.front();
        const auto own = std::find(extensions_.begin(), extensions_.end(), members_.of(oldName));
        // A name whose member is not among the extensions falls back to the first series.
        return own == extensions_.end() ? series_.front() : series_[static_cast<std::size_t>(own - extensions_.begin())];
    }

    std::shared_ptr<const ListedNames> names_;
    ExtensionMembers members_;
    std::vector<QString> extensions_;
    std::vector<NumberedNames> series_;
};

// With companions: the lines as previewed, each group's members after their photo.
class PreviewSteps::GroupedLines final : public PreviewLines {
public:
    explicit GroupedLines(std::shared_ptr<const std::vector<GroupedLine>> lines) : lines_(std::move(lines)) {}

private:
    QByteArrayView oldName(std::size_t index) const override { return (*lines_)[index].oldName; }
    // The index counts lines here, companions included, so it says nothing of the photo's number;
    // the new name comes from the stored step instead.
    QByteArray newName(std::size_t index, QByteArrayView) const override { return (*lines_)[index].planned.newBytes; }

    std::shared_ptr<const std::vector<GroupedLine>> lines_;
};

PreviewSteps::PreviewSteps(Folder folder, const QString& folderPath, const QString& commonName,
                           const QString& separatorInUse, const QString& ext,
                           std::shared_ptr<const ListedNames> listedNames, EntryOrder order, bool companions)
    : PreviewStepsBase(std::move(folder), commonName, separatorInUse, ext), order_(order), companions_(companions)
{
    // Returning here leaves listed_, lines_ and plan_ empty: prepareMore() gives false at once,
    // previewed() an empty step and lines() null.
    if (!folder_.isOpen() || !folder_.isNamedBy(folderPath))
        return;
    if (listedNames) {
        listed_ = std::move(listedNames);
    } else {
        listing_ = std::make_unique<MatchingEntryListing>(folder_, ext_);
        listing_->keepNames();
        // listed_ and the lines share this list while it is still empty; it fills as the names are
        // taken from the listing, so a line can be drawn once its entry has been stepped to.
        ownNames_ = std::make_shared<ListedNames>(listing_->runs());
        listed_ = ownNames_;
    }
    lines_ = std::make_shared<Lines>(listed_, commonName_, separator_, ext_);
}

PreviewSteps::~PreviewSteps() = default;

std::shared_ptr<const LineSource> PreviewSteps::lines() const
{
    // Set only once previewGroups() has run; until then, and without companions, the plain lines
    // stand.
    if (groupedLines_)
        return groupedLines_;
    return lines_;
}

PreviewLines* PreviewSteps::drawnLines() const
{
    if (groupedLines_)
        return groupedLines_.get();
    return lines_.get();
}

void PreviewSteps::abandon()
{
    // May be called while this preview waits inside a yield. With listed_ and plan_ gone,
    // prepareMore() gives false and previewed() an empty step. Lines already handed out hold their
    // own share of the names.
    ordering_.reset();
    listing_.reset();
    plan_.reset();
    lines_.reset();
    grouped_.reset();
    groupedLines_.reset();
    ownNames_.reset();
    listed_.reset();
    folder_ = Folder();
}

bool PreviewSteps::prepareMore()
{
    if (!listed_)
        return false;
    // Asked before the listing, which is still there while its names are being ordered.
    if (ordering_) {
        if (ordering_->orderMore())
            return true;
        // From here on the names are stepped through in order, as the window's would be.
        listed_ = ordering_->names();
        lines_->useNames(listed_);
        // The ordered names share the runs, so the listing can go. Without it the next call falls
        // through to planListed(), which makes the plan.
        ordering_.reset();
        listing_.reset();
        ownNames_.reset();
        return true;
    }
    if (listing_ && reading_)
        return readMore();
    if (listing_) {
        // One run is handed to the plan per call, and all of them before the plan is asked for a
        // first step.
        if (runsPlanned_ >= listing_->runsRead())
            return previewGroups();
        for (QByteArrayView name : listing_->runRead(runsPlanned_++))
            plan_->hold(name);
        return true;
    }
    return planListed();
}

// The preview's own read of the folder, a run at a time; once read, the names are put in
// order, or planned as they came.
bool PreviewSteps::readMore()
{
    if (listing_->readRun())
        return true;
    // Reading is over but preparing is not, so this still gives true and the next call goes on
    // with the ordering or the plan.
    reading_ = false;
    if (order_ != EntryOrder::Folder)
        ordering_ = std::make_unique<OrderedListing>(*listing_, folder_.another(), order_);
    else
        planOwnRead();
    return true;
}

void PreviewSteps::planOwnRead()
{
    total_ = listing_->namesRead();
    std::vector<QByteArrayView> existing;
    // The sample may span runs: if the first holds 10 names, 6 more come from the second.
    for (std::size_t run = 0; run < listing_->runsRead() && existing.size() < NamesToTellCaseBy; ++run) {
        const EntryNames& names = listing_->runRead(run);
        for (std::size_t i = 0; i < names.size() && existing.size() < NamesToTellCaseBy; ++i)
            existing.push_back(names[i]);
    }
    plan_.emplace(commonName_, separator_, ext_, folderNameRules(folder_, existing), total_);
    lines_->reserve(total_);
}

// The window's listing, proven to be what a read now would give: planned from its names a
// run's worth at a time.
bool PreviewSteps::planListed()
{
    // The first call only makes the plan; later ones hand it a batch of names each. With no names
    // at all, the second call already goes on to the groups.
    if (!plan_) {
        total_ = listed_->size();
        std::vector<QByteArrayView> existing;
        for (std::size_t i = 0; i < std::min(total_, NamesToTellCaseBy); ++i)
            existing.push_back(listed_->name(i));
        plan_.emplace(commonName_, separator_, ext_, folderNameRules(folder_, existing), total_);
        lines_->reserve(total_);
        return true;
    }
    if (namesHeld_ >= total_)
        return previewGroups();
    const std::size_t end = std::min(total_, namesHeld_ + MatchingEntryListing::EntriesPerRun);
    for (; namesHeld_ < end; ++namesHeld_)
        plan_->hold(listed_->name(namesHeld_));
    return true;
}

// What the groups' preview knows of the folder: its rules, and the names its entries hold
// at the moment the rename reaches the next group.
struct PreviewSteps::GroupContext {
    FolderNameRules rules;
    NameFold fold;
    QSet<QByteArray> held;
    // Two names clash when their keys are equal. Without a fold the key is the name's own bytes,
    // so names differing in case stay apart.
    QByteArray key(QByteArrayView name) const { return fold ? fold(name) : name.toByteArray(); }
};

// Each photo with its companions, as the rename takes them: a group moves only when every
// new name of it is free (or the member's own), and none of it when one is held.
bool PreviewSteps::previewGroups()
{
    // Gives false in either case, which ends the preparation; all groups are worked out in this
    // one call, without a yield.
    if (!companions_ || groupsPreviewed_)
        return false;
    groupsPreviewed_ = true;
    std::vector<QByteArray> photos;
    photos.reserve(total_);
    QByteArrayView name;
    if (listing_) {
        // This uses the listing up, so from here on previewed() has to answer from grouped_, which
        // it looks at first.
        while (listing_->next(name)) {
            ownNames_->add(listing_->lastPlace());
            photos.push_back(name.toByteArray());
        }
    } else {
        for (std::size_t i = 0; i < total_; ++i)
            photos.push_back(listed_->name(i).toByteArray());
    }
    std::vector<QByteArrayView> first(photos.begin(),
                                      photos.begin() + std::ptrdiff_t(std::min(photos.size(), NamesToTellCaseBy)));
    GroupContext context;
    context.rules = folderNameRules(folder_, first);
    context.fold = folderNameFold(context.rules);
    // Companions need not match the mask, and any entry can hold a name a group wants, so the
    // whole folder is listed here.
    const EntryNames everyEntry = listMatchingEntries(folder_, QStringLiteral("*"));
    const Companions companions(
        photos.size(), [&photos](std::size_t i) { return QByteArrayView(photos[i]); }, everyEntry,
        matchingTheMask(ext_), context.fold);
    for (const QByteArrayView entry : everyEntry)
        context.held.insert(context.key(entry));
    grouped_ = std::make_shared<std::vector<GroupedLine>>();
    for (std::size_t p = 0; p < photos.size(); ++p) {
        // Each photo moves the plan on by one, through next() or, for a blocked group, pass().
        // That keeps the plan in step with the number p + 1, which counts photos and not
        // companions.
        if (companions.of(p).empty())
            grouped_->push_back({photos[p], plan_->next(photos[p])});
        else
            previewGroup(photos[p], p + 1, companions.of(p), context);
    }
    groupedLines_ = std::make_shared<GroupedLines>(grouped_);
    return false;
}

void PreviewSteps::previewGroup(const QByteArray& photo, std::size_t number,
                                const std::vector<Companions::Companion>& companions, GroupContext& context)
{
    // Carries the new name only and leaves the outcome flags at their defaults; the loop over the
    // companions sets them afterwards.
    const auto skipping = [](const QByteArray& newBytes) {
        PlannedStep step;
        step.newName = losslessText(newBytes);
        step.newBytes = newBytes;
        return step;
    };
    // Only looks: the plan may move on once the whole group has been judged, as the outcome
    // decides between next() and pass().
    const PlannedStep peeked = plan_->peek(photo);
    // A photo that would not be renamed holds its companions back, unless it stays only because it
    // has its new name already.
    bool blocked = !peeked.renames && !keepsItsName(photo, peeked.newBytes);
    const QByteArray newBase = fileSystemName(commonName_ + separator_ + FormatFileNumber(static_cast<int>(number)));
    std::vector<QByteArray> newNames;
    std::vector<QByteArray> keys;
    for (const Companions::Companion& companion : companions) {
        // Added before the check below, so that newNames matches companions index for index in the
        // later loops; keys gets only the members that move.
        newNames.push_back(Companions::newNameOf(newBase, companion));
        const QByteArray& newName = newNames.back();
        if (keepsItsName(companion.name, newName))
            continue;
        const QByteArray newKey = context.key(newName);
        // A new name blocks the group when it is too long in bytes, equals an earlier member's by
        // key, or is held by another entry. A change of case alone, "trip.xmp" to "Trip.xmp" under
        // a fold, finds its own key held and does not block.
        blocked = blocked || newName.size() > std::min(context.rules.longestNameBytes, LongestNewNameBytes)
                  || std::find(keys.begin(), keys.end(), newKey) != keys.end()
                  || (context.held.contains(newKey) && newKey != context.key(companion.name));
        keys.push_back(newKey);
    }
    if (blocked) {
        plan_->pass();
        grouped_->push_back({photo, skipping(peeked.newBytes)});
        for (std::size_t c = 0; c < companions.size(); ++c)
            grouped_->push_back({companions[c].name, skipping(newNames[c])});
        return;
    }
    const PlannedStep photoStep = plan_->next(photo);
    grouped_->push_back({photo, photoStep});
    // Once a member may fail, the rest may stay with it; one the folder refuses stops them.
    bool mayFail = photoStep.mayFail;
    bool stopped = false;
    for (std::size_t c = 0; c < companions.size(); ++c) {
        PlannedStep step = skipping(newNames[c]);
        const NameRefusal refusal = nameRefusal(context.rules, newNames[c]);
        // With three companions and the second refused, the first is renamed while the second and
        // third stay.
        stopped = stopped || refusal == NameRefusal::Refused;
        step.renames = !stopped && !keepsItsName(companions[c].name, newNames[c]);
        // Doubt carries forward only: if the second of three may be refused, the first stays
        // certain and the third becomes doubtful too. A new name with the same key as the old one
        // also counts as doubtful.
        mayFail = mayFail || refusal == NameRefusal::MaybeRefused
                  || context.key(newNames[c]) == context.key(companions[c].name);
        step.mayFail = step.renames && mayFail;
        if (step.renames) {
            // Removed before the insert: when both keys are equal, the other order would drop the
            // name just added.
            context.held.remove(context.key(companions[c].name));
            context.held.insert(context.key(newNames[c]));
        }
        grouped_->push_back({companions[c].name, step});
    }
}

PreviewingSteps::PreviewedStep PreviewSteps::previewed(qsizetype index)
{
    QByteArrayView name;
    if (!plan_)
        return {};
    // Outcomes are already fixed here, and the index counts lines, photos and companions together.
    if (grouped_) {
        const auto i = static_cast<std::size_t>(index);
        if (i >= grouped_->size())
            return {};
        return {(*grouped_)[i].oldName, (*grouped_)[i].planned};
    }
    if (listing_) {
        // The index plays no part with an own read: each call takes the next name and adds its
        // place to the list the lines draw from, so every entry has to be asked for once, in
        // order.
        if (!listing_->next(name))
            return {};
        ownNames_->add(listing_->lastPlace());
    } else {
        const auto i = static_cast<std::size_t>(index);
        if (i >= total_)
            return {};
        name = listed_->name(i);
    }
    return {name, plan_->next(name)};
}

QString previewLine(InterfaceLanguage language, const QString& shownOldName, const QString& shownNewName, bool renames)
{
    return localized(language, renames ? Texts::WillRename : Texts::WillSkip, shownOldName, shownNewName);
}

QString previewLine(InterfaceLanguage language, const QString& shownOldName, const QString& shownNewName,
                    const PlannedStep& planned)
{
    // Doubt is worded only for an entry that would be renamed; a skipped one reads as skipped
    // whatever mayFail says.
    if (planned.renames && planned.mayFail)
        return localized(language, Texts::MaySkip, shownOldName, shownNewName);
    return previewLine(language, shownOldName, shownNewName, planned.renames);
}

std::uint8_t packedPreviewOutcome(InterfaceLanguage language, const PlannedStep& planned, bool inPlace)
{
    // The first condition that holds wins, so an entry in place is marked as such even though it
    // does not rename either.
    const PackedOutcome outcome = inPlace          ? PackedOutcome::InPlace
                                  : !planned.renames ? PackedOutcome::Skips
                                  : planned.mayFail ? PackedOutcome::MaySkip
                                                    : PackedOutcome::Renames;
    // The language at index 1 with MaySkip packs to 1 << 2 | 2, which is 6.
    return static_cast<std::uint8_t>(indexOf(language) << OutcomeBits | static_cast<std::uint8_t>(outcome));
}

QString previewLine(std::uint8_t packedOutcome, const QString& shownOldName, const QString& shownNewName)
{
    // Undoes packedPreviewOutcome(): 6 & 3 gives 2, MaySkip, and 6 >> 2 gives the language at
    // index 1.
    const auto outcome = static_cast<PackedOutcome>(packedOutcome & OutcomeMask);
    const InterfaceLanguage language = InterfaceLanguages[packedOutcome >> OutcomeBits];
    if (outcome == PackedOutcome::InPlace)
        return localized(language, Texts::InPlace, shownOldName, shownNewName);
    PlannedStep planned;
    planned.renames = outcome != PackedOutcome::Skips;
    planned.mayFail = outcome == PackedOutcome::MaySkip;
    return previewLine(language, shownOldName, shownNewName, planned);
}

QString previewSummaryLine(InterfaceLanguage language, qint32 renamed, qint32 skipped, qint32 maySkip)
{
    if (maySkip == 0)
        return previewSummaryLine(language, renamed, skipped);
    // skipped includes the doubtful entries, so they are taken out to be shown apart: 10 renamed,
    // 5 skipped and 2 doubtful read as 10, 3 and 2.
    return localized(language, Texts::PreviewSummaryMaySkip, QString::number(renamed),
                     QString::number(skipped - maySkip), QString::number(maySkip));
}

QString previewSummaryLine(InterfaceLanguage language, qint32 renamed, qint32 skipped)
{
    return localized(language, Texts::PreviewSummary, QString::number(renamed), QString::number(skipped));
}

QString previewSummaryLine(InterfaceLanguage language, qint32 renamed, qint32 skipped, qint32 maySkip, qint32 inPlace)
{
    // Entries in place are part of skipped as well, and a count of zero picks a text without that
    // figure.
    if (inPlace == 0)
        return previewSummaryLine(language, renamed, skipped, maySkip);
    if (maySkip == 0)
        return localized(language, Texts::PreviewSummaryInPlace, QString::number(renamed),
                         QString::number(skipped - inPlace), QString::number(inPlace));
    // With 10 renamed, 6 skipped, 2 doubtful and 1 in place, the figures shown are 10, 3, 2 and 1;
    // maySkip and inPlace together must not exceed skipped.
    return localized(language, Texts::PreviewSummaryMaySkipInPlace, QString::number(renamed),
                     QString::number(skipped - maySkip - inPlace), QString::number(maySkip), QString::number(inPlace));
}

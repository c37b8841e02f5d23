#include "app/runs/PreviewSteps.h"

#include "app/Texts.h"
#include "app/runs/OrderedListing.h"
#include "app/runs/RunHost.h"
#include "platform/FolderNameRules.h"
#include "platform/ShownNames.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Enough existing names to tell whether the folder ignores case; each costs two lookups.
constexpr std::size_t NamesToTellCaseBy = 16;

} // namespace

PreviewSteps::PreviewSteps(DirectoryHandle folder, const QString& folderPath, const QString& commonName,
                           const QString& separatorInUse, const QString& ext, std::shared_ptr<const ListedNames> listed,
                           EntryOrder order)
    : folder_(std::move(folder)), commonName_(commonName), separator_(separatorInUse), ext_(ext), order_(order)
{
    if (!folder_.isOpen() || !folder_.isNamedBy(folderPath))
        return;
    if (listed)
        listed_ = std::move(listed);
    else
        listing_ = std::make_unique<MatchingEntryListing>(folder_.fd(), ext_);
}

PreviewSteps::~PreviewSteps() = default;

void PreviewSteps::letGo()
{
    ordering_.reset();
    listing_.reset();
    listed_.reset();
    plan_.reset();
    folder_ = DirectoryHandle();
}

bool PreviewSteps::prepareMore()
{
    if (listed_)
        return prepareMoreFromListed();
    if (!listing_)
        return false;
    if (ordering_) {
        if (ordering_->orderMore())
            return true;
        listed_ = ordering_->names();
        ordering_.reset();
        listing_.reset();
        return true;
    }
    if (reading_) {
        if (listing_->readRun())
            return true;
        reading_ = false;
        if (order_ != EntryOrder::Folder) {
            ordering_ = std::make_unique<OrderedListing>(*listing_, OrderedListing::sameFolder(folder_.fd()), order_);
            return true;
        }
        total_ = listing_->namesRead();
        std::vector<QByteArrayView> existing;
        for (std::size_t run = 0; run < listing_->runsRead() && existing.size() < NamesToTellCaseBy; ++run) {
            const EntryNames& names = listing_->runRead(run);
            for (std::size_t i = 0; i < names.size() && existing.size() < NamesToTellCaseBy; ++i)
                existing.push_back(names[i]);
        }
        plan_.emplace(commonName_, separator_, ext_, folderNameRules(folder_.fd(), existing), total_);
        return true;
    }
    if (runsPlanned_ >= listing_->runsRead())
        return false;
    for (QByteArrayView name : listing_->runRead(runsPlanned_++))
        plan_->hold(name);
    return true;
}

// As from the folder: the rules, then every name held, a run's worth at a time.
bool PreviewSteps::prepareMoreFromListed()
{
    if (!plan_) {
        total_ = listed_->size();
        std::vector<QByteArrayView> existing;
        for (std::size_t i = 0; i < total_ && existing.size() < NamesToTellCaseBy; ++i)
            existing.push_back(listed_->name(i));
        plan_.emplace(commonName_, separator_, ext_, folderNameRules(folder_.fd(), existing), total_);
        return true;
    }
    const std::size_t end = std::min(total_, listedHeld_ + MatchingEntryListing::EntriesPerRun);
    for (; listedHeld_ < end; ++listedHeld_)
        plan_->hold(listed_->name(listedHeld_));
    return listedHeld_ < total_;
}

ForeseeingSteps::Foreseen PreviewSteps::foreseen(qsizetype index)
{
    if (listed_) {
        const auto i = static_cast<std::size_t>(index);
        if (!plan_ || i >= total_)
            return {};
        const QByteArrayView name = listed_->name(i);
        return {name, plan_->next(name)};
    }
    QByteArrayView name;
    if (!listing_ || !plan_ || !listing_->next(name))
        return {};
    return {name, plan_->next(name)};
}

StepOutcome PreviewSteps::step(qsizetype index, bool)
{
    const Foreseen entry = foreseen(index);
    if (entry.planned.newBytes.isNull())
        return {};
    const qint32 language = host_ ? host_->language() : 0;
    if (entry.planned.renames && entry.planned.mayFail)
        ++maySkip_;
    return {entry.planned.renames && !entry.planned.mayFail,
            previewLine(language, shownName(entry.oldName), shownName(entry.planned.newBytes), entry.planned)};
}

QString PreviewSteps::summary(qint32 language, qint32 renamed, qint32 skipped) const
{
    return previewSummaryLine(language, renamed, skipped, maySkip_);
}

QString previewLine(qint32 language, const QString& shownOldName, const QString& shownNewName, bool renames)
{
    return localized(language, renames ? Texts::WillRename : Texts::WillSkip, shownOldName, shownNewName);
}

QString previewLine(qint32 language, const QString& shownOldName, const QString& shownNewName,
                    const PlannedStep& planned)
{
    if (planned.renames && planned.mayFail)
        return localized(language, Texts::MaySkip, shownOldName, shownNewName);
    return previewLine(language, shownOldName, shownNewName, planned.renames);
}

QString previewSummaryLine(qint32 language, qint32 renamed, qint32 skipped, qint32 maySkip)
{
    if (maySkip == 0)
        return previewSummaryLine(language, renamed, skipped);
    return localized(language, Texts::PreviewSummaryMaySkip, QString::number(renamed),
                     QString::number(skipped - maySkip), QString::number(maySkip));
}

QString previewSummaryLine(qint32 language, qint32 renamed, qint32 skipped)
{
    return localized(language, Texts::PreviewSummary, QString::number(renamed), QString::number(skipped));
}

QString previewSummaryLine(qint32 language, qint32 renamed, qint32 skipped, qint32 maySkip, qint32 inPlace)
{
    if (inPlace == 0)
        return previewSummaryLine(language, renamed, skipped, maySkip);
    if (maySkip == 0)
        return localized(language, Texts::PreviewSummaryInPlace, QString::number(renamed),
                         QString::number(skipped - inPlace), QString::number(inPlace));
    return localized(language, Texts::PreviewSummaryMaySkipInPlace, QString::number(renamed),
                     QString::number(skipped - maySkip - inPlace), QString::number(maySkip), QString::number(inPlace));
}

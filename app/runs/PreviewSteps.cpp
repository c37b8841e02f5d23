#include "app/runs/PreviewSteps.h"

#include "app/Texts.h"
#include "app/runs/RunHost.h"
#include "platform/FolderNameRules.h"
#include "platform/ShownNames.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Enough existing names to tell whether the folder ignores case; each costs two lookups.
constexpr std::size_t NamesToTellCaseBy = 16;

} // namespace

// The preview's lines, made when the list shows them from what each entry's step found:
// its name's place in the listing's runs, whether it would be renamed and the language the
// line was written in; its new name is its position's.
class PreviewSteps::Lines final : public LineSource {
public:
    Lines(std::shared_ptr<std::vector<EntryNames>> runs, const QString& commonName, const QString& separator,
          const QString& ext)
        : runs_(std::move(runs)), series_(commonName, separator, ext)
    {
    }
    void reserve(std::size_t count)
    {
        places_.reserve(count);
        outcomes_.reserve(count);
    }
    void add(std::uint32_t place, qint32 language, bool renames)
    {
        places_.push_back(place);
        outcomes_.push_back(static_cast<std::uint8_t>(std::clamp<qint32>(language, 0, 127) << 1 | (renames ? 1 : 0)));
    }
    QString line(std::size_t index) const override
    {
        if (index >= places_.size())
            return QString();
        const EntryNames& run = (*runs_)[EntryNames::runOf(places_[index])];
        const std::size_t within = EntryNames::indexOf(places_[index]);
        if (within >= run.size())
            return QString();
        const QByteArray newName = series_.nameOf(static_cast<int>(index + 1));
        return previewLine(outcomes_[index] >> 1, shownName(run[within]), shownName(newName), outcomes_[index] & 1);
    }

private:
    std::shared_ptr<std::vector<EntryNames>> runs_;
    NumberedNames series_;
    std::vector<std::uint32_t> places_;
    std::vector<std::uint8_t> outcomes_;
};

PreviewSteps::PreviewSteps(DirectoryHandle folder, const QString& folderPath, const QString& commonName,
                           const QString& separatorInUse, const QString& ext)
    : folder_(std::move(folder)), commonName_(commonName), separator_(separatorInUse), ext_(ext)
{
    if (folder_.isOpen() && folder_.isNamedBy(folderPath)) {
        listing_ = std::make_unique<MatchingEntryListing>(folder_.fd(), ext_);
        listing_->keepNames();
        lines_ = std::make_shared<Lines>(listing_->runs(), commonName_, separator_, ext_);
    }
}

PreviewSteps::~PreviewSteps() = default;

std::shared_ptr<const LineSource> PreviewSteps::lines() const
{
    return lines_;
}

void PreviewSteps::letGo()
{
    listing_.reset();
    plan_.reset();
    lines_.reset();
    folder_ = DirectoryHandle();
}

bool PreviewSteps::prepareMore()
{
    if (!listing_)
        return false;
    if (reading_) {
        if (listing_->readRun())
            return true;
        reading_ = false;
        total_ = listing_->namesRead();
        lines_->reserve(total_);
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

StepOutcome PreviewSteps::step(qsizetype, bool)
{
    QByteArrayView name;
    if (!listing_ || !plan_ || !listing_->next(name))
        return {};
    const PlannedStep planned = plan_->next(name);
    lines_->add(listing_->lastPlace(), host_ ? host_->language() : 0, planned.renames);
    return {planned.renames, QString()};
}

QString PreviewSteps::summary(qint32 language, qint32 renamed, qint32 skipped) const
{
    return previewSummaryLine(language, renamed, skipped);
}

QString previewLine(qint32 language, const QString& shownOldName, const QString& shownNewName, bool renames)
{
    return localized(language, renames ? Texts::WillRename : Texts::WillSkip, shownOldName, shownNewName);
}

QString previewSummaryLine(qint32 language, qint32 renamed, qint32 skipped)
{
    return localized(language, Texts::PreviewSummary, QString::number(renamed), QString::number(skipped));
}

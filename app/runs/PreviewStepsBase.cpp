/*
 * Turns each previewed entry into a stored outcome byte and a step result, then words the counts.
 * step() takes the entry from the derived preview and adds its outcome to that preview's lines;
 * line() later rebuilds the text from the byte and the two names, so outcomes must arrive in entry
 * order.
 */
#include "app/runs/PreviewStepsBase.h"

#include "app/runs/PreviewSteps.h"
#include "app/runs/RunHost.h"
#include "platform/ShownNames.h"

#include <utility>

void PreviewLines::add(InterfaceLanguage language, const PlannedStep& planned, bool inPlace)
{
    outcomes_.push_back(packedPreviewOutcome(language, planned, inPlace));
}

QString PreviewLines::line(std::size_t index) const
{
    if (index >= outcomes_.size())
        return QString();
    const QByteArrayView old = oldName(index);
    return previewLine(outcomes_[index], shownName(old), shownName(newName(index, old)));
}

PreviewStepsBase::PreviewStepsBase(Folder folder, const QString& commonName, const QString& separatorInUse,
                                   const QString& ext)
    : folder_(std::move(folder)), commonName_(commonName), separator_(separatorInUse), ext_(ext)
{
}

PreviewStepsBase::~PreviewStepsBase() = default;

StepOutcome PreviewStepsBase::step(qsizetype index, bool)
{
    const PreviewedStep entry = previewed(index);
    // A null new name ends the step before a line is added or a count moves.
    if (entry.planned.newBytes.isNull())
        return {};
    const bool inPlace = staysInPlace(entry);
    if (inPlace)
        ++inPlace_;
    else if (entry.planned.renames && entry.planned.mayFail)
        ++maySkip_;
    drawnLines()->add(host_ ? host_->language() : InterfaceLanguage::English, entry.planned, inPlace);
    // An entry that may fail is reported as not renamed, since summary() takes maySkip_ as part of
    // the skipped ones.
    return {entry.planned.renames && !entry.planned.mayFail, QString()};
}

QString PreviewStepsBase::summary(InterfaceLanguage language, qint32 renamed, qint32 skipped) const
{
    return previewSummaryLine(language, renamed, skipped, maySkip_, inPlace_);
}

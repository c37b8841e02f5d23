/*
 * Turns a preview request into a finished set of rows without blocking the event loop. Starting a
 * request creates its steps and a timer, whose slices first prepare the steps and then convert
 * each planned entry into a row. The rows are handed over by the signal only when the last one is
 * in. Stopping drops both steps and rows, so a superseded request emits nothing.
 */
#include "app/PreviewFill.h"

#include "app/runs/PreviewSteps.h"
#include "app/runs/RenumberPreviewSteps.h"
#include "platform/Folder.h"

namespace {

// Well under a frame, so that a key pressed meanwhile is answered at once.
constexpr qint64 SliceNanoseconds = 8'000'000;
// The clock is read once per batch, so a slice may overrun its limit by up to one batch.
constexpr qsizetype EntriesBetweenClockReads = 256;

std::unique_ptr<PreviewingSteps> stepsFor(const PreviewRequest& request, const SharedNamesOffer& sharedNames)
{
    Folder folder = Folder::open(request.folder);
    if (request.kind == PreviewRequest::Kind::Renumbering)
        return std::make_unique<RenumberPreviewSteps>(std::move(folder), request.folder, request.commonName,
                                                      request.separatorInUse, request.ext, request.order,
                                                      request.companions);
    // The offer is asked while this function still holds the folder, which is moved away just
    // below. A null result leaves the preview to read the folder itself.
    std::shared_ptr<const ListedNames> listed = sharedNames && folder.isOpen() ? sharedNames(folder, request.ext)
                                                                               : nullptr;
    return std::make_unique<PreviewSteps>(std::move(folder), request.folder, request.commonName, request.separatorInUse,
                                          request.ext, std::move(listed), request.order, request.companions);
}

PreviewRows::Outcome outcomeOf(PreviewRequest::Kind kind, QByteArrayView oldName, const PlannedStep& planned)
{
    // Only the renumbering says so; the rename skips such an entry, as designed.
    if (!planned.renames && kind == PreviewRequest::Kind::Renumbering && keepsItsName(oldName, planned.newBytes))
        return PreviewRows::Outcome::InPlace;
    if (!planned.renames)
        return PreviewRows::Outcome::WillSkip;
    return planned.mayFail ? PreviewRows::Outcome::MaySkip : PreviewRows::Outcome::WillRename;
}

} // namespace

PreviewFill::PreviewFill(QObject* parent) : QObject(parent)
{
    // A zero interval fires once the pending events are handled, which lets input in between
    // slices.
    slices_.setInterval(0);
    connect(&slices_, &QTimer::timeout, this, &PreviewFill::workASlice);
}

// Defined here, where PreviewingSteps is a complete type, as the unique_ptr needs in order to
// delete it.
PreviewFill::~PreviewFill() = default;

void PreviewFill::start(const PreviewRequest& request)
{
    // The old steps go before new ones are created, so two requests never hold their folders
    // together.
    stop();
    steps_ = stepsFor(request, sharedNames_);
    kind_ = request.kind;
    commonName_ = request.commonName;
    separatorInUse_ = request.separatorInUse;
    ext_ = request.ext;
    preparing_ = true;
    next_ = 0;
    count_ = 0;
    slices_.start();
}

void PreviewFill::stop()
{
    slices_.stop();
    if (steps_)
        steps_->abandon();
    steps_.reset();
    rows_.reset();
}

void PreviewFill::workASlice()
{
    QElapsedTimer clock;
    clock.start();
    while (steps_ && clock.nsecsElapsed() < SliceNanoseconds) {
        if (preparing_) {
            // True means there is more to prepare; the count is asked for only after false.
            if (steps_->prepareMore())
                continue;
            preparing_ = false;
            count_ = steps_->count();
            // The names a preview steps through are known once it is prepared: a preview
            // that read the folder itself in another order than the folder's has put them in
            // that order only now.
            const auto* preview = dynamic_cast<const PreviewSteps*>(steps_.get());
            rows_ = std::make_shared<PreviewRows>(commonName_, separatorInUse_, ext_,
                                                  preview ? preview->listedNames() : nullptr);
            rows_->reserve(static_cast<std::size_t>(count_));
            continue;
        }
        if (next_ >= count_) {
            rows_->squeeze();
            // Taken out first because stop() resets rows_. Stopping before the signal means that a
            // slot sees busy() as false and may start another request, which the return then
            // leaves untouched. An empty folder arrives here too, with no rows.
            std::shared_ptr<const PreviewRows> rows = std::move(rows_);
            stop();
            Q_EMIT settled(std::move(rows));
            return;
        }
        // With 600 entries the batches are 0-255, 256-511 and 512-599; next_ keeps the place
        // between slices.
        for (const qsizetype last = std::min(count_, next_ + EntriesBetweenClockReads); next_ < last; ++next_) {
            const PreviewingSteps::PreviewedStep entry = steps_->previewed(next_);
            rows_->append(entry.oldName, entry.planned.newBytes, outcomeOf(kind_, entry.oldName, entry.planned));
        }
    }
}

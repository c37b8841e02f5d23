#pragma once

#include "app/runs/LineSource.h"
#include "app/runs/RunSteps.h"
#include "app/texts/InterfaceLanguage.h"
#include "platform/Folder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// A preview's lines, made when the list shows them from what each entry's step found:
// whether it would be renamed, skipped, perhaps skipped or left in place, and the language
// the line was written in, a byte per entry; the names come from the preview's own kind.
class PreviewLines : public LineSource {
public:
    void reserve(std::size_t count) { outcomes_.reserve(count); }
    void add(InterfaceLanguage language, const PlannedStep& planned, bool inPlace);
    QString line(std::size_t index) const final;

protected:
    // Entry `index`'s name as it is, and the name it would get.
    virtual QByteArrayView oldName(std::size_t index) const = 0;
    virtual QByteArray newName(std::size_t index, QByteArrayView oldName) const = 0;

private:
    std::vector<std::uint8_t> outcomes_;
};

// What the rename's and the renumbering's previews share: what they were asked for, a
// line per entry in the host's language, and the counts in the preview's words.
class PreviewStepsBase : public PreviewingSteps {
public:
    ~PreviewStepsBase() override;
    PreviewStepsBase(const PreviewStepsBase&) = delete;
    PreviewStepsBase& operator=(const PreviewStepsBase&) = delete;

    // Each line is in the language the host speaks when the line is written.
    void prepare(RunHost& host) override { host_ = &host; }
    // The entries come in order, one per call.
    StepOutcome step(qsizetype index, bool live) override;
    QString summary(InterfaceLanguage language, qint32 renamed, qint32 skipped) const override;

protected:
    // `separatorInUse` is empty while the switch is off; `ext` has its ASCII capitals lowered.
    PreviewStepsBase(Folder folder, const QString& commonName, const QString& separatorInUse,
                     const QString& ext);

    // Where the entries' lines go (those lines()), once the preview knows its entries.
    virtual PreviewLines* drawnLines() const = 0;
    // An entry that already has its new name, told apart from one that is skipped.
    virtual bool staysInPlace(const PreviewedStep& /*entry*/) const { return false; }

    Folder folder_;
    QString commonName_;
    QString separator_;
    QString ext_;

private:
    const RunHost* host_ = nullptr;
    qint32 maySkip_ = 0; // lines that say "may skip"
    qint32 inPlace_ = 0; // lines that say "In place"
};

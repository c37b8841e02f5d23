#pragma once

#include "app/runs/LineSource.h"
#include "app/runs/SeriesPlan.h"
#include "app/texts/InterfaceLanguage.h"

#include <QString>
#include <QtGlobal>
#include <memory>

class RunHost;
class UndoKeeper;

// One entry's outcome: whether the run did what it does to it, and its line in the list
// (left empty by steps whose lines are drawn from lines()).
struct StepOutcome {
    bool done = false;
    QString line;
};

// What one kind of run does; RunSession::run drives it. A kind of run is one more class
// of these: the loop, its yields, the cancel flag, the counts, the summary and the owed
// count line stay RunSession's.
class RunSteps {
public:
    virtual ~RunSteps() = default;

    // Once the run has the list and before its first entry. Lines added here come before
    // the entries' lines; a step that must wait (for another run on the folder) yields
    // through the host meanwhile and sees a cancel in host.runInProgress().
    virtual void prepare(RunHost& host) = 0;
    // How many entries the loop visits, asked once, after prepare.
    virtual qsizetype count() const = 0;
    // Where the entries' lines are drawn from, asked once, after prepare: entry i's line is
    // line(i) of it. None: each step says its line.
    virtual std::shared_ptr<const LineSource> lines() const { return nullptr; }
    // Entry `index`, after the yield before it. `live` is false once the run was
    // cancelled: the step then changes nothing and says what it left alone.
    virtual StepOutcome step(qsizetype index, bool live) = 0;
    // The line after the last entry, in the language in force when the loop ends.
    virtual QString summary(InterfaceLanguage language, qint32 done, qint32 skipped) const = 0;
    // After the summary: what the run keeps (the rename's record for an undo).
    virtual void finish(UndoKeeper& /*kept*/, quint64 /*runNumber*/) {}
    // The count line a listing this run cut short never wrote; asked only when it is owed.
    virtual qint64 owedCount() = 0;
};

// A run that only tells what a run would do, changing nothing (the preview); RunSession::
// preview drives it. Its preparation may take long (a large folder), so it comes a little
// at a time with a yield in between, as a listing reads a folder; prepare is called first,
// once.
class PreviewingSteps : public RunSteps {
public:
    // Prepares a little more; false once the entries are ready to step through.
    virtual bool prepareMore() = 0;
    // Superseded: lets go of the folder and of what was read, at once; nothing more is asked.
    virtual void abandon() = 0;
    // Entry `index` as step() tells it, its old name (valid until the next call) and its plan
    // instead of a line; asked in order, once each, instead of step(). Needs no host.
    struct PreviewedStep {
        QByteArrayView oldName;
        PlannedStep planned;
    };
    virtual PreviewedStep previewed(qsizetype index) = 0;
};

#pragma once

#include "app/runs/LineSource.h"
#include "app/runs/UndoSource.h"

#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

// An undo's log as the list shows it, drawn from the record it went through instead of kept
// as text: step i names the record's i-th entry from the newest, "new...old - Ok" or
// " - Skip", and costs a bit for which. Holding the record keeps the lines as they were
// written once the record kept for an undo is replaced or dropped.
class UndoLogLines final : public LineSource {
public:
    explicit UndoLogLines(std::shared_ptr<const UndoSource> record);
    // The next step put its entry back or not. Steps come in order.
    void addOutcome(bool back);
    QString line(std::size_t step) const override;

private:
    std::shared_ptr<const UndoSource> record_;
    std::size_t steps_ = 0;
    std::vector<quint64> backBits_;
};

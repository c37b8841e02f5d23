#pragma once

#include "app/runs/LineSource.h"
#include "app/texts/InterfaceLanguage.h"
#include "platform/ShownNames.h"

#include <QByteArrayView>
#include <QString>
#include <memory>

// What a run needs of the window it runs in. The main window implements it with its
// controls and the RenameInProgress flag; a test implements it with a script.
class RunHost {
public:
    virtual ~RunHost() = default;

    // Lets every other handler run (the close button, another rename, a new listing).
    virtual void yieldToEventLoop() = 0;
    // Set for a run's loop; clearing it from outside cancels the run.
    virtual bool runInProgress() const = 0;
    virtual void setRunInProgress(bool inProgress) = 0;

    // The list: cleared for new content, one line at a time, and following its newest line
    // while a run writes it.
    virtual void clearList() = 0;
    virtual void addLine(const QString& line) = 0;
    // A line whose text is source->line(index), read whenever it is shown; a host that keeps
    // text keeps that.
    virtual void addDrawnLine(const std::shared_ptr<const LineSource>& source, std::size_t index)
    {
        addLine(source->line(index));
    }
    // The line an entry's name shows as; a host that keeps text keeps that.
    virtual void addNameLine(QByteArrayView name) { addLine(shownName(name)); }
    virtual void followList(bool follow) = 0;
    // The count line under the list: how many entries a listing found.
    virtual void writeCountLine(qint64 count) = 0;

    virtual InterfaceLanguage language() const = 0;
};

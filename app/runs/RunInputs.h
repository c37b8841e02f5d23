#pragma once

#include "platform/EntryOrder.h"

#include <QString>
#include <QtGlobal>

// What a run takes from the window, read from it once by the handler that starts the run:
// the rename, the renumbering and both previews, and the rename's checks before them.
struct RunInputs {
    QString commonName;
    QString separator; // as typed
    bool separatorOn = false;
    QString extension;       // ASCII capitals already lowered
    qsizetype listLines = 0; // lines in the list, whatever they show
    QString folder{};
    EntryOrder order = EntryOrder::Folder;
    bool companions = false; // each photo's companions are numbered with it

    // The separator the new names take: none while the switch is off.
    QString separatorInForce() const { return separatorInForce(separatorOn, separator); }
    static QString separatorInForce(bool switchOn, const QString& separator)
    {
        return switchOn ? separator : QString();
    }
};

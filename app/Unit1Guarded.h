#pragma once

#include "app/Settings.h"
#include "app/Unit1.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/Registry.h"

#include <exception>

// Every handler entered from the event loop comes through here: a store error ends the
// handler (and the handlers it called directly) and is shown in the error display, and no
// exception ever reaches Qt's own frames.
template <typename Handler> void TForm1::guarded(Handler&& handler)
{
    QString failure;
    QString detail;
    try {
        handler();
    } catch (const ERegistryException& error) {
        failure = error.message();
        detail = storeFaultText(Language, error.storeFault());
    } catch (const std::exception& error) {
        failure = QString::fromLocal8Bit(error.what());
    } catch (...) {
        failure = QStringLiteral("Unexpected error");
    }
    if (failure.isNull())
        return;
    if (detail.isEmpty())
        dialogs_.error(this, failure);
    else
        dialogs_.errorWithDetail(this, failure, detail);
}

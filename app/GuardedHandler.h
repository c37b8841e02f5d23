#pragma once

#include "app/Unit1.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"

#include <exception>

// Every handler entered from the event loop comes through here: a store error ends the
// handler (and the handlers it called directly) and is shown in the error display, and no
// exception ever reaches Qt's own frames.
template <typename Handler> void TForm1::guarded(Handler&& handler)
{
    QString failure;
    try {
        handler();
    } catch (const ERegistryException& error) {
        failure = error.message();
    } catch (const std::exception& error) {
        failure = QString::fromLocal8Bit(error.what());
    } catch (...) {
        failure = QStringLiteral("Unexpected error");
    }
    if (!failure.isNull())
        dialogs_.error(this, failure);
}

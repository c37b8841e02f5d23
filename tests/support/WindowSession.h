#pragma once

#include "ScriptedDialogs.h"
#include "TestEnvironment.h"
#include "WindowProbe.h"

#include <memory>

// A private store and scratch folder, and the real main window opened on that folder with
// its message boxes answered by script.
struct WindowSession {
    TestEnvironment env;
    ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> form;

    // Stores Dir = the scratch folder plus the given value lines, then opens the window;
    // what start-up showed is forgotten.
    void open(const QByteArray& valueLines = {})
    {
        env.writeStoreForFolder(valueLines);
        form = std::make_unique<TForm1>(&dialogs);
        dialogs.clear();
    }
    WindowProbe window() const { return WindowProbe{*form}; }
};

#pragma once

#include "ScriptedDialogs.h"
#include "TestEnvironment.h"
#include "WindowProbe.h"

#include <QTimer>
#include <functional>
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

    // Runs `act` once, at the first turn of the event loop (a yield of a listing or of a
    // rename) at which InfoList holds `lines` lines: a user acting while the window is busy.
    void whenTheListHolds(int lines, std::function<void()> act)
    {
        watcher.disconnect();
        watcher.setInterval(0);
        QObject::connect(&watcher, &QTimer::timeout, [this, lines, act = std::move(act)] {
            if (window().infoList()->count() != lines)
                return;
            watcher.stop();
            act();
        });
        watcher.start();
    }
    QTimer watcher;
};

#pragma once

#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WindowProbe.h"

#include <QList>
#include <QTimer>
#include <functional>
#include <memory>

// A private store and scratch folder, and the real main window opened on that folder with
// its message boxes answered by script.
struct WindowSession {
    TestEnvironment env;
    ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> form;
    QList<ScriptedDialogs::Shown> shownAtStart; // what the window showed while it opened

    // Stores Dir = the scratch folder plus the given value lines, then opens the window.
    void open(const QByteArray& valueLines = {})
    {
        env.writeStoreForFolder(valueLines);
        start();
    }
    // Opens the window on the store as it stands. What start-up showed moves from
    // `dialogs` to `shownAtStart`.
    void start()
    {
        form = std::make_unique<TForm1>(&dialogs);
        shownAtStart = dialogs.shown;
        dialogs.clear();
    }
    // Opens on the scratch folder with the given extension and separator stored.
    void openForRename(const QByteArray& ext = "JPG", const QByteArray& separator = "_", const QByteArray& extra = {})
    {
        open("\"Ext\"=\"" + ext + "\"\r\n\"Separator\"=\"" + separator + "\"\r\n" + extra);
    }

    WindowProbe window() const { return WindowProbe{*form}; }
    void setCommonName(const QString& name) const { window().edit(2)->setText(name); }
    void rename() const { window().button("RenameButton")->click(); }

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

#pragma once

#include "ScriptedDialogs.h"
#include "TestEnvironment.h"
#include "WindowProbe.h"

#include <QList>
#include <memory>

// A private store and scratch folder, and the real main window opened on that folder with
// its message boxes answered by script.
struct WindowSession {
    TestEnvironment env;
    ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> form;
    QList<ScriptedDialogs::Shown> shownAtStart;   // what the window showed while it opened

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
    void openForRename(const QByteArray& ext, const QByteArray& separator, const QByteArray& extra = {})
    {
        open("\"Ext\"=\"" + ext + "\"\r\n\"Separator\"=\"" + separator + "\"\r\n" + extra);
    }

    WindowProbe window() const { return WindowProbe{*form}; }
    void setCommonName(const QString& name) const { window().edit(2)->setText(name); }
    void rename() const { window().button("RenameButton")->click(); }
};

// Runs one batch rename in the real main window, offscreen, and reports every line the
// window logs on stdout as it appears, so that a parent can kill it at a chosen point.
//
// usage: rename_child [--undo|--undo-kept|--renumber] [--wait-at-end] <folder> <extension> <common name>
//                     <separator> [<stop after>]
//
// Output: "started" once the rename is under way, then one "line <text>" per log line,
// then "finished" when the handler returns. Given <stop after> n, the child instead
// stops at the yield after the n-th logged entry, before the next one is renamed,
// says "stopped" and waits there to be killed. With --undo, the rename runs to its end
// first, each of its log lines reported as "renamed <text>", and what follows is about
// the undo of that run (VARNEX_FS_SHIM_UNDO, when set, replaces VARNEX_FS_SHIM for it). With
// --renumber, the run is a renumbering. With --undo-kept, the run is the undo of whatever the
// window offers as it opens the folder of the store (a rename of an earlier process), or
// "nothing to undo". With --wait-at-end, the child says "finished" and then waits there to
// be killed. The store lives wherever XDG_CONFIG_HOME points; the
// parent gives each run its own.

#include "app/Settings.h"
#include "app/Unit1.h"
#include "app/controls/ExtComboBox.h"
#include "app/controls/InfoListBox.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <climits>
#include <cstdio>
#include <unistd.h>

namespace {

// Unbuffered, so that everything written before a kill reaches the parent.
void report(const QByteArray& text)
{
    const QByteArray line = text + '\n';
    qsizetype done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, line.constData() + done, static_cast<size_t>(line.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

class LogReporter {
public:
    explicit LogReporter(const InfoListBox& list) : list_(list) {}

    void reportNewLines()
    {
        for (; reported_ < list_.count(); ++reported_)
            report("line " + list_.line(reported_).toUtf8());
    }
    int reported() const { return reported_; }

private:
    const InfoListBox& list_;
    int reported_ = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    const bool undo = args.size() > 1 && args.at(1) == QLatin1String("--undo");
    if (undo)
        args.removeAt(1);
    const bool undoKept = args.size() > 1 && args.at(1) == QLatin1String("--undo-kept");
    if (undoKept)
        args.removeAt(1);
    const bool renumber = args.size() > 1 && args.at(1) == QLatin1String("--renumber");
    if (renumber)
        args.removeAt(1);
    const bool waitAtEnd = args.size() > 1 && args.at(1) == QLatin1String("--wait-at-end");
    if (waitAtEnd)
        args.removeAt(1);
    if (args.size() != 5 && args.size() != 6) {
        std::fputs("usage: rename_child [--undo|--undo-kept|--renumber] [--wait-at-end] <folder> <extension> "
                   "<common name> <separator> [<stop after>]\n",
                   stderr);
        return 2;
    }
    const int stopAfter = args.size() == 6 ? args.at(5).toInt() : INT_MAX;

    ScriptedDialogs dialogs;
    TForm1 form(&dialogs);
    if (undoKept && Dir != args.at(1)) {
        report("opened another folder: " + Dir.toUtf8());
        return 1;
    }
    Dir = args.at(1);
    form.findChild<ExtComboBox*>(QStringLiteral("ExtBox"))->setProgramText(args.at(2));
    form.ExtChange();
    form.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(args.at(3));
    form.findChild<QLineEdit*>(QStringLiteral("Edit3"))->setText(args.at(4));
    form.findChild<QCheckBox*>(QStringLiteral("SeparatorCheck"))->setChecked(!args.at(4).isEmpty());

    auto* list = form.findChild<InfoListBox*>(QStringLiteral("InfoList"));
    if (undo) {
        form.findChild<QToolButton*>(QStringLiteral("RenameButton"))->click();
        for (int i = 0; i < list->count(); ++i)
            report("renamed " + list->line(i).toUtf8());
    }
    LogReporter reporter(*list);
    bool started = false;
    // The rename yields to the event loop before each entry; a zero timer runs at each
    // of those yields and passes on what the window has logged so far.
    QTimer progress;
    progress.setInterval(0);
    QObject::connect(&progress, &QTimer::timeout, &progress, [&] {
        if (!started) {
            started = true;
            report("started");
        }
        reporter.reportNewLines();
        if (reporter.reported() >= stopAfter) {
            report("stopped");
            for (;;)
                ::pause();
        }
    });
    dialogs.whileConfirming = [&] { progress.start(); };

    const int confirmationsBefore = dialogs.count(ScriptedDialogs::Shown::Confirmation);
    // The file-system shim may misbehave differently in the undo than in the rename before it.
    if (undo && qEnvironmentVariableIsSet("VARNEX_FS_SHIM_UNDO"))
        qputenv("VARNEX_FS_SHIM", qgetenv("VARNEX_FS_SHIM_UNDO"));
    if (undo || undoKept)
        form.UndoRename();
    else if (renumber)
        form.RenumberFiles();
    else
        form.findChild<QToolButton*>(QStringLiteral("RenameButton"))->click();
    progress.stop();
    reporter.reportNewLines();
    if (undoKept && dialogs.count(ScriptedDialogs::Shown::Confirmation) == confirmationsBefore)
        report("nothing to undo");
    else
        report(dialogs.count(ScriptedDialogs::Shown::Confirmation) == confirmationsBefore + 1 ? "finished"
                                                                                              : "not confirmed");
    if (waitAtEnd)
        for (;;)
            ::pause();
    return 0;
}

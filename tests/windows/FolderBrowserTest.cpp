// The shell's folder browser under Wine: it opens on the folder given, with the title line
// above the folders, and gives back the folder chosen, or nothing when cancelled. A watcher
// thread plays the user: it finds the browser among this process's windows, reads its texts
// and presses OK or Cancel.
#include "platform/dialogs/FolderBrowser.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <windows.h>
#include <commctrl.h>

namespace {

struct Found {
    HWND window = nullptr;
};

BOOL CALLBACK findTree(HWND child, LPARAM tree)
{
    wchar_t className[32] = {};
    GetClassNameW(child, className, 32);
    if (wcscmp(className, WC_TREEVIEWW) != 0)
        return TRUE;
    *reinterpret_cast<HWND*>(tree) = child;
    return FALSE;
}

BOOL CALLBACK findBrowser(HWND window, LPARAM found)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    HWND tree = nullptr;
    if (process == GetCurrentProcessId() && IsWindowVisible(window) && wcscmp(className, L"#32770") == 0)
        EnumChildWindows(window, findTree, reinterpret_cast<LPARAM>(&tree));
    // The browser is the dialog that holds the folder tree.
    if (tree) {
        reinterpret_cast<Found*>(found)->window = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK collectText(HWND child, LPARAM texts)
{
    wchar_t text[512] = {};
    GetWindowTextW(child, text, 512);
    reinterpret_cast<QStringList*>(texts)->append(QString::fromWCharArray(text));
    return TRUE;
}

// The text of the folder tree's current item (the browser's window belongs to this process).
QString selectedName(HWND browser)
{
    HWND tree = nullptr;
    EnumChildWindows(browser, findTree, reinterpret_cast<LPARAM>(&tree));
    if (!tree)
        return {};
    const auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (!item)
        return {};
    wchar_t text[MAX_PATH] = {};
    TVITEMW info{};
    info.mask = TVIF_TEXT;
    info.hItem = item;
    info.pszText = text;
    info.cchTextMax = MAX_PATH;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info));
    return QString::fromWCharArray(text);
}

// Waits for the browser, keeps the texts of its controls, then presses `button` in it.
class BrowserAnswer {
public:
    BrowserAnswer(int button, QString expectedSelection)
        : expectedSelection_(std::move(expectedSelection)), thread_([this, button] {
              const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
              Found found;
              while (!found.window && std::chrono::steady_clock::now() < until) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
                  EnumWindows(findBrowser, reinterpret_cast<LPARAM>(&found));
              }
              if (!found.window)
                  return;
              // The selection may settle after the browser shows: until the tree's current item
              // is the folder expected (or time runs out), OK would choose another.
              while (selectedName(found.window) != expectedSelection_ && std::chrono::steady_clock::now() < until)
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              selection_ = selectedName(found.window);
              EnumChildWindows(found.window, collectText, reinterpret_cast<LPARAM>(&texts_));
              answered_ = true;
              PostMessageW(found.window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
          })
    {
    }
    ~BrowserAnswer() { wait(); }

    void wait()
    {
        if (thread_.joinable())
            thread_.join();
    }
    bool answered() const { return answered_; }
    QStringList texts() const { return texts_; }
    // The name of the tree's current item as the button was pressed.
    QString selection() const { return selection_; }

private:
    QString expectedSelection_;
    QString selection_;
    QStringList texts_;
    std::atomic<bool> answered_{false};
    std::thread thread_;
};

} // namespace

class FolderBrowserTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Under Wine the first browser a process opens comes up now and then (about one run in
    // four here) with its tree filled and no folder selected at all, whatever it was asked to
    // select; every later one selects as asked. One browser is opened and cancelled first, so
    // that the checks below see the browser as it is once the shell is up.
    void initTestCase()
    {
        QTemporaryDir scratch;
        BrowserAnswer answer(IDCANCEL, QFileInfo(scratch.path()).fileName());
        browseForFolder(nullptr, QStringLiteral("Choose folder"), QDir::toNativeSeparators(scratch.path()));
        answer.wait();
        QVERIFY2(answer.answered(), "no folder browser opened");
    }

    void okGivesTheFolderItOpenedOn_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::newRow("English") << QStringLiteral("Holiday") << QStringLiteral("Choose folder");
        QTest::newRow("Russian, a Cyrillic folder") << QStringLiteral(u"Отпуск 2026") << QStringLiteral(u"Выберите папку");
    }

    void okGivesTheFolderItOpenedOn()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QTemporaryDir scratch;
        QVERIFY(QDir(scratch.path()).mkdir(name));
        const QString folder = QDir::toNativeSeparators(scratch.filePath(name));
        QWidget owner;
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));

        std::optional<QString> chosen;
        {
            BrowserAnswer answer(IDOK, name);
            chosen = browseForFolder(&owner, title, folder);
            answer.wait();
            QVERIFY2(answer.answered(), "no folder browser opened");
            QCOMPARE(answer.selection(), name);
            QVERIFY2(answer.texts().contains(title), qPrintable(answer.texts().join(QLatin1Char('|'))));
        }
        QVERIFY(chosen.has_value());
        QCOMPARE(*chosen, folder);
    }

    void cancelGivesNothing()
    {
        QTemporaryDir scratch;
        BrowserAnswer answer(IDCANCEL, QFileInfo(scratch.path()).fileName());
        const std::optional<QString> chosen =
            browseForFolder(nullptr, QStringLiteral("Choose folder"), QDir::toNativeSeparators(scratch.path()));
        answer.wait();
        QVERIFY(answer.answered());
        QVERIFY(!chosen.has_value());
    }
};

QTEST_MAIN(FolderBrowserTest)
#include "FolderBrowserTest.moc"

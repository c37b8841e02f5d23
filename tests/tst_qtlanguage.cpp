/*
 * Checks which language Qt's own texts appear in: the buttons of the warning and confirmation
 * boxes, and the title, labels and buttons of the folder browser. A data row gives a stored
 * language and perhaps a panel to click; the test opens a window session on that store and shows a
 * real dialog through QtDialogs. Such a dialog blocks its caller, so a timer started beforehand
 * finds it, copies its texts and closes it, and the comparisons follow once the call returns.
 */
#include "platform/dialogs/Dialogs.h"
#include "tests/support/WindowSession.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace Qt::StringLiterals;

// Qt's own texts (standard buttons, the folder browser) speak the window's language, which
// the store decides and the language panels switch, whatever the system's language.
namespace {

// Without this catalogue Qt shows its built-in English texts, so the tests skip when it is absent
// rather than fail on the Russian rows.
bool russianQtTextsInstalled()
{
    return QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + u"/qtbase_ru.qm"_s);
}

// Qt marks a shortcut letter with an ampersand, so "&Yes" has to lose it to compare equal to
// "Yes".
QString withoutMnemonic(QString text)
{
    return text.remove(u'&');
}

QStringList buttonTexts(const QList<QAbstractButton*>& buttons)
{
    QStringList texts;
    for (const QAbstractButton* button : buttons)
        texts << withoutMnemonic(button->text());
    // A button box orders its buttons by platform convention. Sorting removes that difference, so
    // expected lists must be in sorted order too: "No" before "Yes", "Да" before "Нет".
    texts.sort();
    return texts;
}

// Runs `open`, which shows a real modal window of type Shown, and reads it from a timer
// with `read`, which closes it.
template <typename Shown> bool whileItShows(const std::function<void()>& open, const std::function<void(Shown*)>& read)
{
    bool found = false;
    QTimer poll;
    poll.setInterval(10);
    // The timeout is delivered by the dialog's own event loop while `open` is still blocked.
    // Polling repeats because the dialog may not be visible at the first tick.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* shown = qobject_cast<Shown*>(widget);
            // The timer goes on ticking after the dialog was read, so `found` keeps `read` from
            // running a second time on it.
            if (shown && shown->isVisible() && !found) {
                found = true;
                read(shown);
                return;
            }
        }
    });
    // The timer has to run before `open`, which does not return until the dialog is closed. A
    // false result means that no visible window of type Shown was met.
    poll.start();
    open();
    return found;
}

void switchLanguage(WindowSession& s, const QByteArray& panel)
{
    if (!panel.isEmpty())
        s.window().clickPanel(panel.constData());
}

} // namespace

// Qt Test runs the private slots as tests and feeds each from the slot of the same name ending in
// "_data".
class QtLanguageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void standardButtonsSpeakTheWindowsLanguage_data();
    void standardButtonsSpeakTheWindowsLanguage();
    void folderBrowserSpeaksTheWindowsLanguage_data();
    void folderBrowserSpeaksTheWindowsLanguage();
};

void QtLanguageTest::standardButtonsSpeakTheWindowsLanguage_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QByteArray>("panel"); // clicked after start-up, or none
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("English, confirmation")
        << 0 << QByteArray() << QByteArray("confirm") << QStringList{u"No"_s, u"Yes"_s};
    QTest::newRow("English, warning") << 0 << QByteArray() << QByteArray("warning") << QStringList{u"OK"_s};
    QTest::newRow("Russian, confirmation")
        << 1 << QByteArray() << QByteArray("confirm") << QStringList{u"Да"_s, u"Нет"_s};
    QTest::newRow("Russian, warning") << 1 << QByteArray() << QByteArray("warning") << QStringList{u"OK"_s};
    QTest::newRow("English, then Rus") << 0 << QByteArray("RusPanel") << QByteArray("confirm")
                                       << QStringList{u"Да"_s, u"Нет"_s};
    QTest::newRow("Russian, then Eng") << 1 << QByteArray("EngPanel") << QByteArray("confirm")
                                       << QStringList{u"No"_s, u"Yes"_s};
}

void QtLanguageTest::standardButtonsSpeakTheWindowsLanguage()
{
    QFETCH(int, stored);
    QFETCH(QByteArray, panel);
    QFETCH(QByteArray, kind);
    QFETCH(QStringList, buttons);
    if (!russianQtTextsInstalled())
        QSKIP("Qt's Russian translation (qt6-translations-l10n) is not installed");
    WindowSession s;
    // A dword has eight hexadecimal digits: seven zeros and the language's single digit, so 1
    // gives 00000001.
    s.open("\"Language\"=dword:0000000" + QByteArray::number(stored) + "\r\n");
    switchLanguage(s, panel);
    QtDialogs dialogs;

    QStringList shown;
    const bool opened = whileItShows<QMessageBox>(
        [&] {
            if (kind == "confirm")
                dialogs.confirm(s.form.get(), u"Confirmation"_s, u"Are you want to rename all jpg-files?"_s);
            else
                dialogs.warning(s.form.get(), u"Warning"_s, u"Invalid mask!"_s);
        },
        [&shown](QMessageBox* box) {
            shown = buttonTexts(box->buttons());
            // The answer is discarded; clicking a button just ends the modal loop so that `open`
            // can return.
            box->buttons().constFirst()->click();
        });

    QVERIFY(opened);
    QCOMPARE(shown, buttons);
}

void QtLanguageTest::folderBrowserSpeaksTheWindowsLanguage_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QByteArray>("panel");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("labels");  // "Look in", "Directory"
    QTest::addColumn<QStringList>("buttons"); // Cancel, and the accept button's two texts
    const QStringList english{u"Look in:"_s, u"Directory:"_s};
    const QStringList russian{u"Перейти к:"_s, u"Каталог:"_s};
    QTest::newRow("English") << 0 << QByteArray() << u"Choose folder"_s << english
                             << QStringList{u"Cancel"_s, u"Open"_s, u"Choose"_s};
    QTest::newRow("Russian") << 1 << QByteArray() << u"Выберите папку"_s << russian
                             << QStringList{u"Отмена"_s, u"Открыть"_s, u"Выбрать"_s};
    QTest::newRow("Russian, then Eng") << 1 << QByteArray("EngPanel") << u"Choose folder"_s << english
                                       << QStringList{u"Cancel"_s, u"Open"_s, u"Choose"_s};
}

// The browser as the window opens it, found as the user sees it.
void QtLanguageTest::folderBrowserSpeaksTheWindowsLanguage()
{
    QFETCH(int, stored);
    QFETCH(QByteArray, panel);
    QFETCH(QString, title);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, buttons);
    if (!russianQtTextsInstalled())
        QSKIP("Qt's Russian translation (qt6-translations-l10n) is not installed");
    WindowSession s;
    s.open("\"Language\"=dword:0000000" + QByteArray::number(stored) + "\r\n");
    switchLanguage(s, panel);
    QtDialogs dialogs;

    QString shownTitle;
    QStringList shownLabels;
    QStringList shownButtons;
    const bool opened = whileItShows<QFileDialog>(
        [&] { dialogs.chooseFolder(s.form.get(), title, s.env.folder()); },
        [&](QFileDialog* browser) {
            shownTitle = browser->windowTitle();
            // These are object names inside Qt's own file dialog. A label that is not found leaves
            // the list short, and the comparison of the labels then fails.
            for (const char* name : {"lookInLabel", "fileNameLabel"})
                if (const auto* label = browser->findChild<QLabel*>(QString::fromLatin1(name)))
                    shownLabels << withoutMnemonic(label->text());
            if (const auto* box = browser->findChild<QDialogButtonBox*>(u"buttonBox"_s))
                shownButtons = buttonTexts(box->buttons());
            browser->reject();
        });

    QVERIFY(opened);
    QCOMPARE(shownTitle, title);
    QCOMPARE(shownLabels, labels);
    // The accept button reads "Open" until a folder is chosen, then "Choose".
    QCOMPARE(shownButtons.size(), 2);
    // Two buttons are checked against three allowed texts: Cancel must be present, and the other
    // may be either text of the accept button.
    QVERIFY2(shownButtons.contains(buttons.at(0)), qPrintable(shownButtons.join(u',')));
    for (const QString& shown : shownButtons)
        QVERIFY2(buttons.contains(shown), qPrintable(shown));
}

QTEST_MAIN(QtLanguageTest)
#include "tst_qtlanguage.moc"

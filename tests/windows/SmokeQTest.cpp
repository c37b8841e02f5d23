// A QtTest suite under Wine: a real window, exposed, typed into with simulated keys.
#include <QGuiApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

// Checks that Qt runs on the windows platform plugin and that simulated keys reach an exposed line
// edit, up to its returnPressed signal.
class SmokeQTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runsOnTheWindowsPlugin() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("windows")); }

    void typedKeysReachAnExposedEdit()
    {
        QLineEdit edit;
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QSignalSpy returns(&edit, &QLineEdit::returnPressed);
        QTest::keyClicks(&edit, QStringLiteral("Holiday_"));
        // Backspace takes off the underscore, so Holiday_ becomes Holiday and an editing key is
        // proved too.
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QTest::keyClick(&edit, Qt::Key_Return);
        QCOMPARE(edit.text(), QStringLiteral("Holiday"));
        QCOMPARE(returns.count(), 1);
    }
};

QTEST_MAIN(SmokeQTest)
#include "SmokeQTest.moc"

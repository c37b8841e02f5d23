// How names show, on the Windows build's own ICU: the character properties and NFC that
// decide an escape are compiled into ICU's common library, and no locale data ships with
// it, so each rule that asks one of them is tried here once.
#include "platform/ShownNames.h"

#include <QTest>

class ShownNamesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachRuleAsOnLinux_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QStringLiteral("Holiday_001.jpg") << QStringLiteral("Holiday_001.jpg");
        QTest::newRow("Cyrillic") << QStringLiteral(u"Отпуск.jpg") << QStringLiteral(u"Отпуск.jpg");
        QTest::newRow("a direction override (format character)")
            << QStringLiteral(u"a\u202Egpj.exe") << QStringLiteral("a\\u202Egpj.exe");
        QTest::newRow("a no-break space (space separator)")
            << QStringLiteral(u"a\u00A0b.jpg") << QStringLiteral("a\\u00A0b.jpg");
        QTest::newRow("a variation selector (default ignorable)")
            << QStringLiteral(u"a\uFE0Fb.jpg") << QStringLiteral("a\\uFE0Fb.jpg");
        QTest::newRow("a line separator") << QStringLiteral(u"a\u2028b") << QStringLiteral("a\\u2028b");
        QTest::newRow("NFC as it is") << QStringLiteral(u"caf\u00E9.jpg") << QStringLiteral(u"caf\u00E9.jpg");
        QTest::newRow("not NFC") << QStringLiteral(u"cafe\u0301.jpg") << QStringLiteral("cafe\\u0301.jpg");
        QTest::newRow("right to left") << QStringLiteral(u"\u05D0.jpg") << QStringLiteral(u"\u2068\u05D0.jpg\u2069");
    }

    void eachRuleAsOnLinux()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(shownName(name.toUtf8()), shown);
    }
};

QTEST_GUILESS_MAIN(ShownNamesTest)
#include "ShownNamesTest.moc"

/*
 * Tests the result list at three levels: the lines it stores, the tooltip it gives for the line
 * under the pointer, and the pixels it paints for the current line. Storage is tested on a bare
 * InfoListBox; the other two show the whole form, fetch its list through WindowProbe, then clear
 * and fill it. Input goes in as Qt events, and the results are read from Qt's own tooltip label
 * and from a grabbed picture of the viewport.
 */
#include "app/controls/InfoListBox.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WindowProbe.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>

using namespace Qt::StringLiterals;

// The result list control: what it keeps, how its tooltip shows a line, how it paints the
// current line.
class InfoListTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listKeepsEveryLineAsAdded_data();
    void listKeepsEveryLineAsAdded();
    void listTooltipShowsTheWholeLineAsPlainText_data();
    void listTooltipShowsTheWholeLineAsPlainText();
    void currentLineIsPaintedInHighlightColours_data();
    void currentLineIsPaintedInHighlightColours();
};

void InfoListTest::listKeepsEveryLineAsAdded_data()
{
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<int>("lineLength");
    // The rows strain different things: the number of lines, the total text, and the length of one
    // line. In the last, 600000 characters take about 1.2 million bytes as UTF-16.
    QTest::newRow("many short lines") << 70000 << 12;
    QTest::newRow("lines filling several megabytes") << 2500 << 1000;
    QTest::newRow("lines longer than a megabyte") << 3 << 600000;
}

// However many lines the list holds and however long they are, each reads back as added,
// Cyrillic and other characters included, and a cleared list starts afresh.
void InfoListTest::listKeepsEveryLineAsAdded()
{
    QFETCH(int, lineCount);
    QFETCH(int, lineLength);
    InfoListBox list;
    const auto lineNumber = [lineLength](int i) {
        const QString mark = QString::number(i) + (i % 3 == 0 ? QStringLiteral("ё😀") : QStringLiteral("."));
        return mark + QString(std::max<qsizetype>(0, lineLength - mark.size()), QLatin1Char('a' + i % 26));
    };
    // The second round shifts every text by one, so a line left over from the first would read
    // wrongly at its index.
    for (int round = 0; round < 2; ++round) {
        list.clear();
        QCOMPARE(list.count(), 0);
        for (int i = 0; i < lineCount; ++i)
            list.addLine(lineNumber(i + round));
        QCOMPARE(list.count(), lineCount);
        for (int i = 0; i < lineCount; ++i) {
            // A plain comparison with QFAIL keeps the message to 40 characters, where a line may
            // have 600000.
            if (list.line(i) != lineNumber(i + round))
                QFAIL(qPrintable(QStringLiteral("line %1 reads %2").arg(i).arg(list.line(i).left(40))));
        }
        QCOMPARE(list.lines().size(), lineCount);
        QCOMPARE(list.lines().last(), lineNumber(lineCount - 1 + round));
    }
}

void InfoListTest::listTooltipShowsTheWholeLineAsPlainText_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("shown");
    const QString longLine = QStringLiteral("IMG 0001 taken on the first morning of the trip.JPG...Holiday in the "
                                            "mountains 001.jpg - Ok");
    QTest::newRow("plain") << longLine << longLine;
    QTest::newRow("bold tags") << "<b>x</b>.jpg"
                               << "<b>x</b>.jpg";
    QTest::newRow("entity") << "Tom&lt;3.jpg"
                            << "Tom&lt;3.jpg";
    QTest::newRow("tag in a common name") << "a.jpg...<i>x001.jpg - Ok"
                                          << "a.jpg...<i>x001.jpg - Ok";
    QTest::newRow("long line that looks like markup") << u"<b>"_s + longLine << u"<b>"_s + longLine;
    // HTML folds a run of blanks into one, so both blanks survive only if the tooltip keeps the
    // text from being read that way.
    QTest::newRow("two blanks") << "<u>two  blanks.jpg"
                                << "<u>two  blanks.jpg";
    // The tooltip property keeps the line feed, but the label shows a blank in its place, as the
    // tip must stay on one line.
    QTest::newRow("line break in a name") << "<p>one\ntwo.jpg"
                                          << "<p>one two.jpg";
}

// What a tooltip label shows, read the way QLabel reads its text.
static QString shownText(const QLabel* label, qreal* idealWidth, int* lines)
{
    QTextDocument document;
    document.setDefaultFont(label->font());
    // A label set to AutoText decides by mightBeRichText, so the same question is asked here.
    // Always reading the text as plain would hide a line that the real label treats as markup.
    if (label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
        document.setHtml(label->text());
    else
        document.setPlainText(label->text());
    // Laying the text out at the label's own width makes any wrapping show up in the line count.
    document.setTextWidth(label->contentsRect().width());
    *idealWidth = document.idealWidth();
    *lines = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        *lines += block.layout()->lineCount();
    return document.toPlainText();
}

void InfoListTest::listTooltipShowsTheWholeLineAsPlainText()
{
    QFETCH(QString, line);
    QFETCH(QString, shown);
    TestEnvironment env;
    ScriptedDialogs dialogs;
    TForm1 form(&dialogs);
    QVERIFY(WindowProbe{form}.showActive());
    InfoListBox* list = WindowProbe{form}.infoList();
    list->clear();
    list->addLine(line);
    const QPoint point(5, list->lineHeight() / 2);
    QMouseEvent move(QEvent::MouseMove, point, list->viewport()->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // The hover has to come first: it sets the tooltip text that the help event below then brings
    // up.
    QApplication::sendEvent(list->viewport(), &move);
    QCOMPARE(list->toolTip(), line);

    // Sending the help event directly saves waiting for the pointer to rest. The tip is then
    // polled for, since it need not be visible at once.
    QHelpEvent help(QEvent::ToolTip, point, list->viewport()->mapToGlobal(point));
    QApplication::sendEvent(list->viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QLabel* tip = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Qt gives its tooltip label this object name and makes it a top-level window, so it is
        // looked for there and not among the form's children.
        if (widget->objectName() == QLatin1String("qtooltip_label") && widget->isVisible())
            tip = qobject_cast<QLabel*>(widget);
    }
    if (!tip)
        QFAIL("no tooltip label is shown");
    qreal idealWidth = 0;
    int lines = 0;
    QCOMPARE(shownText(tip, &idealWidth, &lines), shown);
    QCOMPARE(lines, 1);
    QVERIFY2(idealWidth <= tip->contentsRect().width(),
             qPrintable(QStringLiteral("needs %1, has %2").arg(idealWidth).arg(tip->contentsRect().width())));
    QToolTip::hideText();
}

void InfoListTest::currentLineIsPaintedInHighlightColours_data()
{
    QTest::addColumn<QStringList>("steps"); // "click:<line>" or "key:<Down|Right|End>"
    QTest::addColumn<int>("current");       // in columns of `rows` lines, see below
    QTest::newRow("first line, by mouse") << QStringList{u"click:0"_s} << 0;
    QTest::newRow("third line, by mouse") << QStringList{u"click:2"_s} << 2;
    QTest::newRow("next line, by keyboard") << QStringList{u"click:2"_s, u"key:Down"_s} << 3;
    QTest::newRow("second column, by keyboard") << QStringList{u"click:2"_s, u"key:Right"_s} << -1;
    QTest::newRow("last line, by keyboard") << QStringList{u"key:End"_s} << -2;
}

void InfoListTest::currentLineIsPaintedInHighlightColours()
{
    QFETCH(QStringList, steps);
    QFETCH(int, current);
    TestEnvironment env;
    ScriptedDialogs dialogs;
    TForm1 form(&dialogs);
    QVERIFY(WindowProbe{form}.showActive());
    InfoListBox* list = WindowProbe{form}.infoList();
    list->clear();
    for (int i = 0; i < 40; ++i)
        list->addLine(QStringLiteral("IMG_%1.JPG").arg(i, 4, 10, QLatin1Char('0')));
    // The scroll bar's range shows that the lines fill several columns, without which the Right
    // key would have nowhere to go.
    QTRY_VERIFY(list->horizontalScrollBar()->maximum() > 1);
    const int rows = list->linesPerColumn();
    const int height = list->lineHeight();
    for (const QString& step : steps) {
        const QString argument = step.section(QLatin1Char(':'), 1);
        if (step.startsWith(QLatin1String("click:")))
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, argument.toInt() * height + height / 2));
        else
            QTest::keyClick(list, argument == QLatin1String("Down")    ? Qt::Key_Down
                                  : argument == QLatin1String("Right") ? Qt::Key_Right
                                                                       : Qt::Key_End);
    }
    const int expected = current == -1 ? 2 + rows : current == -2 ? list->count() - 1 : current;
    QCOMPARE(list->currentLine(), expected);
    QCOMPARE(list->horizontalScrollBar()->value(), expected / rows);

    const QImage picture = list->viewport()->grab().toImage();
    const qreal ratio = picture.devicePixelRatio();
    // The current line's column has been scrolled to the left edge, so the cell starts at x = 0
    // and only its row matters.
    const QRect cell(0, (expected % rows) * height, list->viewport()->width(), height);
    const QColor highlight = list->palette().color(QPalette::Highlight);
    const QColor highlightedText = list->palette().color(QPalette::HighlightedText);
    const auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    int filled = 0;
    int text = 0; // pixels nearer the highlighted text colour than the highlight, antialiasing included
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            // The picture is in device pixels and the cell in logical ones, so positions are
            // scaled by the ratio.
            const QColor pixel = picture.pixelColor(QPoint(int(x * ratio), int(y * ratio)));
            filled += pixel == highlight;
            text += distance(pixel, highlightedText) < distance(pixel, highlight);
        }
    }
    const int area = cell.width() * cell.height();
    QVERIFY2(filled > area / 2,
             qPrintable(QStringLiteral("%1 of %2 pixels in the highlight colour").arg(filled).arg(area)));
    // Over 10 such pixels show that the text was drawn in its highlighted colour; fewer than half
    // the cell means that colour did not fill the background.
    QVERIFY2(text > 10 && text < area / 2,
             qPrintable(QStringLiteral("%1 pixels in the highlighted text colour").arg(text)));
}

QTEST_MAIN(InfoListTest)
#include "tst_infolist.moc"

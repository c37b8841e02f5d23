#include "app/Settings.h"
#include "app/Unit1.h"
#include "app/runs/Companions.h"
#include "platform/EntryOrder.h"
#include "platform/FolderNameRules.h"
#include "platform/NaturalNameOrder.h"
#include "tests/support/ContextMenuDriver.h"
#include "tests/support/WindowSession.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

using namespace Qt::StringLiterals;

namespace {

// A photo of the table: its name, the EXIF date taken exiftool writes into it (none when
// empty), and the file's modification time ("yyyy-MM-dd HH:mm:ss", UTC).
struct Photo {
    Photo(QByteArray name = {}, QString taken = {}, QString subSeconds = {}, QString offset = {},
          QString modified = u"2020-01-01 00:00:00"_s)
        : name(std::move(name)),
          taken(std::move(taken)),
          subSeconds(std::move(subSeconds)),
          offset(std::move(offset)),
          modified(std::move(modified))
    {
    }
    QByteArray name;
    QString taken;      // "2024:05:01 10:00:00"
    QString subSeconds; // "50"
    QString offset;     // "+02:00"
    QString modified;
};
using Photos = QList<Photo>;

// A small real JPEG, the same for every photo but for what exiftool adds.
QByteArray plainJpeg()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

struct Session : WindowSession {
    // Writes every photo, then its dates in one exiftool run; then opens the window.
    void openOn(const Photos& photos, const QString& commonName = u"Trip"_s, const QByteArray& ext = "jpg")
    {
        const QByteArray jpeg = plainJpeg();
        QVERIFY(!jpeg.isEmpty());
        QStringList arguments;
        for (const Photo& photo : photos) {
            env.createFile(photo.name, jpeg);
            if (photo.taken.isEmpty())
                continue;
            arguments << u"-overwrite_original"_s << u"-DateTimeOriginal="_s + photo.taken;
            if (!photo.subSeconds.isEmpty())
                arguments << u"-SubSecTimeOriginal="_s + photo.subSeconds;
            if (!photo.offset.isEmpty())
                arguments << u"-OffsetTimeOriginal="_s + photo.offset;
            arguments << env.path(QString::fromUtf8(photo.name)) << u"-execute"_s;
        }
        if (!arguments.isEmpty())
            runExiftool(arguments);
        for (const Photo& photo : photos)
            setModified(photo.name, photo.modified);
        openForRename(ext, "_");
        setCommonName(commonName);
    }
    static void runExiftool(const QStringList& arguments)
    {
        if (QStandardPaths::findExecutable(u"exiftool"_s).isEmpty())
            QSKIP("exiftool (libimage-exiftool-perl) is needed to write dates into the photos");
        QTemporaryFile argumentFile;
        QVERIFY(argumentFile.open());
        argumentFile.write(arguments.join(u'\n').toUtf8() + '\n');
        argumentFile.flush();
        QProcess exiftool;
        exiftool.start(u"exiftool"_s, {u"-q"_s, u"-@"_s, argumentFile.fileName()});
        QVERIFY(exiftool.waitForFinished(60000));
        QCOMPARE(exiftool.exitCode(), 0);
    }
    void setModified(const QByteArray& name, const QString& when) const
    {
        const QDateTime time = QDateTime::fromString(when, u"yyyy-MM-dd HH:mm:ss"_s);
        QVERIFY(time.isValid());
        const qint64 seconds = QDateTime(time.date(), time.time(), QTimeZone::utc()).toSecsSinceEpoch();
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(env.path(QString::fromUtf8(name))).constData(), times, 0) == 0);
    }
    QStringList lines() const { return window().lines(); }
    // The preview window's rows as the run's log would read them, once it shows `rows` of them.
    QStringList previewWindowLog(int rows) const
    {
        const auto* window = form->findChild<QWidget*>(u"PreviewWindow"_s);
        const auto* table = window ? window->findChild<QAbstractItemView*>(u"PreviewTable"_s) : nullptr;
        if (!table || !table->model())
            return {};
        if (!QTest::qWaitFor([table, rows] { return table->model()->rowCount() == rows; }, 5000))
            return {};
        QStringList log;
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            const QString result = table->model()->index(row, 2).data().toString();
            log << table->model()->index(row, 0).data().toString() + u"..."_s
                       + table->model()->index(row, 1).data().toString() + u" - "_s
                       + (result == u"will rename"_s ? u"Ok"_s
                          : result == u"in place"_s  ? u"In place"_s
                                                     : u"Skip"_s);
        }
        return log;
    }
    // Each entry of the run's `log` holds what its old name held, under its new name where it
    // was renamed; then the undo puts every entry of `entries` (each holding its own name)
    // back as `before` had them.
    void checkTheRunThenUndo(const QStringList& log, const QList<QByteArray>& entries, const QList<QByteArray>& before)
    {
        for (const QString& line : log) {
            const QStringList names = line.section(u" - "_s, 0, 0).split(u"..."_s);
            QCOMPARE(env.contents(names[line.endsWith(u" - Ok"_s) ? 1 : 0].toUtf8()), names[0].toUtf8());
        }
        form->UndoRename();
        QCOMPARE(env.entries(), before);
        for (const QByteArray& entry : entries)
            QCOMPARE(env.contents(entry), entry);
    }
};

// The preview's lines as the rename's log reads them; the summary left out.
QStringList asRenameLog(QStringList preview)
{
    if (!preview.isEmpty())
        preview.removeLast();
    for (QString& line : preview) {
        for (const auto& [will, did] : {std::pair{u" - will rename"_s, u" - Ok"_s}, {u" - will skip"_s, u" - Skip"_s}})
            if (line.endsWith(will)) {
                line = line.chopped(will.size()) + did;
                break;
            }
    }
    return preview;
}

QStringList numberedLog(const QStringList& oldNames, const QString& commonName)
{
    QStringList log;
    for (qsizetype i = 0; i < oldNames.size(); ++i)
        log << oldNames[i] + u"..."_s + commonName + u'_' + QString::number(i + 1).rightJustified(3, u'0')
                   + u".jpg - Ok"_s;
    return log;
}

// Picks `item` in the "Number in order of" submenu of the list's menu, with the keyboard.
// Returns the submenu's items as a screen reader is told them: name, and whether checked.
QStringList chooseOrderByKeyboard(InfoListBox* list, const QString& submenuText, const QString& item)
{
    QStringList spoken;
    QTimer poll;
    poll.setInterval(0);
    QMenu* top = nullptr;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        if (!top) {
            top = menu;
            for (QAction* action : menu->actions())
                if (QString(action->text()).remove(u'&') == submenuText) {
                    menu->setActiveAction(action);
                    QTest::keyClick(menu, Qt::Key_Right);
                    return;
                }
            QTest::keyClick(menu, Qt::Key_Escape);
            poll.stop();
            return;
        }
        if (menu == top)
            return;
        poll.stop();
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(menu);
        QAction* picked = nullptr;
        for (int i = 0; reader && i < reader->childCount(); ++i) {
            QAccessibleInterface* child = reader->child(i);
            spoken << child->text(QAccessible::Name) + (child->state().checked ? u" [checked]"_s : QString());
        }
        for (QAction* action : menu->actions())
            if (action->text() == item)
                picked = action;
        if (picked) {
            menu->setActiveAction(picked);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            QTest::keyClick(menu, Qt::Key_Escape);
        }
    });
    poll.start();
    openListMenu(list, MenuOpening::ShiftF10);
    poll.stop();
    QCoreApplication::processEvents(); // the choice runs once the menu has closed
    return spoken;
}

} // namespace

class CameraTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Dates without an offset are read as local time: one zone for every run of the suite.
        qputenv("TZ", "UTC");
        ::tzset();
    }
    void init() { RenameInProgress = false; }
    void cleanup() { RenameInProgress = false; }

    void namesCompareByTheirNumbers_data();
    void namesCompareByTheirNumbers();
    void theListShowsWhatIsNumberedAndTheRunFollowsThePreview_data();
    void theListShowsWhatIsNumberedAndTheRunFollowsThePreview();
    void theOrderIsChosenByKeyboardAndRemembered();
    void anUnknownStoredOrderIsTheFolderOrder();
    void thePreviewWindowFollowsTheOrder();
    void thePreviewWindowReadingTheFolderItselfFollowsTheOrder();
    void aListingReadingDatesGivesWayToANewerOne();
    void theRenumberingNumbersInTheChosenOrder();
    void aTiffBasedRawIsDatedToo();
    void aDateFarIntoALongExifBlockIsRead();
    void aRenumberingKeepsTheSeriesThenTheChosenOrder();
    void aListOfExtensionsIsOneSeries_data();
    void aListOfExtensionsIsOneSeries();
    void aRenumberingNumbersAListInOneSeries_data();
    void aRenumberingNumbersAListInOneSeries();
    void companionsMoveWithTheirPhoto_data();
    void companionsMoveWithTheirPhoto();
    void theCompanionsSwitchIsChosenByKeyboardAndRemembered();
    void theFolderDecidesWhatTheSameBaseNameIs_data();
    void theFolderDecidesWhatTheSameBaseNameIs();
    void aCancelLetsTheGroupUnderWayFinish();
    void noRecordNoGroup_data();
    void noRecordNoGroup();
    void everyMemberOfAListPassesTheExtensionCheck_data();
    void everyMemberOfAListPassesTheExtensionCheck();
};

// Each row: names in the folder's order (which breaks ties), and the order by name and number.
void CameraTest::namesCompareByTheirNumbers_data()
{
    QTest::addColumn<QList<QByteArray>>("folderOrder");
    QTest::addColumn<QList<QByteArray>>("expected");
    using Names = QList<QByteArray>;
    QTest::newRow("camera numbers") << Names{"IMG_10.jpg", "IMG_2.jpg", "img_1.jpg"}
                                    << Names{"img_1.jpg", "IMG_2.jpg", "IMG_10.jpg"};
    QTest::newRow("Cyrillic, case ignored") << Names{"Отпуск 10.jpg", "отпуск 3.jpg", "Отпуск 2.jpg"}
                                            << Names{"Отпуск 2.jpg", "отпуск 3.jpg", "Отпуск 10.jpg"};
    QTest::newRow("leading zeros tie, the folder decides")
        << Names{"a007.jpg", "a7.jpg", "a08.jpg"} << Names{"a007.jpg", "a7.jpg", "a08.jpg"};
    QTest::newRow("past 64 bits") << Names{"x100000000000000000000.jpg", "x18446744073709551616.jpg",
                                           "x18446744073709551615.jpg", "x99999999999999999999.jpg"}
                                  << Names{"x18446744073709551615.jpg", "x18446744073709551616.jpg",
                                           "x99999999999999999999.jpg", "x100000000000000000000.jpg"};
    QTest::newRow("several runs") << Names{"v1.10.2.jpg", "v1.9.10.jpg", "v1.9.9.jpg", "v1.jpg"}
                                  << Names{"v1.9.9.jpg", "v1.9.10.jpg", "v1.10.2.jpg", "v1.jpg"};
    QTest::newRow("digits against letters as the folder orders them")
        << Names{"a_b.jpg", "a1.jpg", "ab.jpg", "a.jpg"} << Names{"a.jpg", "a1.jpg", "ab.jpg", "a_b.jpg"};
    QTest::newRow("Greek and Latin") << Names{"Ω10.jpg", "ω9.jpg", "Z2.jpg"} << Names{"Z2.jpg", "ω9.jpg", "Ω10.jpg"};
}

void CameraTest::namesCompareByTheirNumbers()
{
    QFETCH(QList<QByteArray>, folderOrder);
    QFETCH(QList<QByteArray>, expected);
    std::vector<char> bytes;
    std::vector<EntryNames::Span> spans;
    for (const QByteArray& name : folderOrder) {
        spans.push_back({static_cast<std::uint32_t>(bytes.size()), static_cast<std::uint32_t>(name.size())});
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back('\0');
    }
    const EntryNames ordered = orderedEntries(Folder(), EntryNames(std::move(bytes), std::move(spans)),
                                              EntryOrder::NameNumbers);
    QList<QByteArray> seen;
    for (QByteArrayView name : ordered)
        seen << name.toByteArray();
    QCOMPARE(seen, expected);
}

void CameraTest::theListShowsWhatIsNumberedAndTheRunFollowsThePreview_data()
{
    QTest::addColumn<Photos>("photos");
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("two cameras interleaved by time")
        << Photos{{"A_0001.JPG", u"2024:05:01 10:00:00"_s},
                  {"A_0002.JPG", u"2024:05:01 10:05:00"_s},
                  {"DSC_0001.JPG", u"2024:05:01 10:02:00"_s},
                  {"DSC_0002.JPG", u"2024:05:01 10:07:00"_s}}
        << int(EntryOrder::DateTaken)
        << QStringList{u"A_0001.JPG"_s, u"DSC_0001.JPG"_s, u"A_0002.JPG"_s, u"DSC_0002.JPG"_s};
    QTest::newRow("sub-seconds as fractions")
        << Photos{{"a.jpg", u"2024:05:01 10:00:00"_s, u"7"_s},
                  {"b.jpg", u"2024:05:01 10:00:00"_s, u"50"_s},
                  {"c.jpg", u"2024:05:01 10:00:00"_s}}
        << int(EntryOrder::DateTaken) << QStringList{u"c.jpg"_s, u"b.jpg"_s, u"a.jpg"_s};
    QTest::newRow("offsets make one clock")
        << Photos{{"home.jpg", u"2024:05:01 12:00:00"_s, {}, u"+02:00"_s},
                  {"away.jpg", u"2024:05:01 11:00:00"_s, {}, u"+00:00"_s},
                  {"west.jpg", u"2024:05:01 05:30:00"_s, {}, u"-04:00"_s}}
        << int(EntryOrder::DateTaken) << QStringList{u"west.jpg"_s, u"home.jpg"_s, u"away.jpg"_s};
    QTest::newRow("photos without EXIF by their modification time")
        << Photos{{"p1.jpg", u"2024:05:01 10:00:00"_s},
                  {"p2.jpg", {}, {}, {}, u"2024-05-01 10:03:00"_s},
                  {"p3.jpg", u"2024:05:01 10:05:00"_s},
                  {"p4.jpg", {}, {}, {}, u"2024-05-01 09:00:00"_s}}
        << int(EntryOrder::DateTaken) << QStringList{u"p4.jpg"_s, u"p1.jpg"_s, u"p2.jpg"_s, u"p3.jpg"_s};
    QTest::newRow("a date past what a clock holds by its modification time")
        << Photos{{"far.jpg", u"9999:12:31 23:59:59"_s, {}, u"+00:00"_s, u"2024-05-01 11:00:00"_s},
                  {"near.jpg", u"2024:05:01 10:00:00"_s, {}, u"+00:00"_s}}
        << int(EntryOrder::DateTaken) << QStringList{u"near.jpg"_s, u"far.jpg"_s};
    QTest::newRow("equal times keep the folder order")
        << Photos{{"b.jpg", u"2024:05:01 10:00:00"_s},
                  {"a.jpg", u"2024:05:01 10:00:00"_s},
                  {"c.jpg", u"2024:05:01 09:00:00"_s}}
        << int(EntryOrder::DateTaken) << QStringList{u"c.jpg"_s, u"a.jpg"_s, u"b.jpg"_s};
    QTest::newRow("by name, numbers by value")
        << Photos{{"IMG_10.jpg", u"2024:05:01 10:00:00"_s},
                  {"IMG_2.jpg", u"2024:05:01 11:00:00"_s},
                  {"Отпуск 10.jpg"},
                  {"Отпуск 2.jpg"}}
        << int(EntryOrder::NameNumbers)
        << QStringList{u"IMG_2.jpg"_s, u"IMG_10.jpg"_s, u"Отпуск 2.jpg"_s, u"Отпуск 10.jpg"_s};
    QTest::newRow("the folder order stays the designed one")
        << Photos{{"IMG_10.jpg", u"2024:05:01 12:00:00"_s}, {"IMG_2.jpg", u"2024:05:01 11:00:00"_s}}
        << int(EntryOrder::Folder) << QStringList{u"IMG_10.jpg"_s, u"IMG_2.jpg"_s};
}

// The list shows the entries in the order they will be numbered; the preview's lines are
// the run's, line for line; the undo puts every name back.
void CameraTest::theListShowsWhatIsNumberedAndTheRunFollowsThePreview()
{
    QFETCH(Photos, photos);
    QFETCH(int, order);
    QFETCH(QStringList, expected);
    Session s;
    s.openOn(photos);
    const QList<QByteArray> before = s.env.entries();
    s.form->ChooseNumberingOrder(EntryOrder::DateTaken);
    s.form->ChooseNumberingOrder(static_cast<EntryOrder>(order));
    s.form->ExtChange();
    QCOMPARE(s.lines().mid(0, expected.size()), expected);

    s.form->PreviewRename();
    const QStringList preview = s.lines();
    QCOMPARE(asRenameLog(preview), numberedLog(expected, u"Trip"_s));

    s.form->ExtChange(); // the rename takes the listing's names over
    s.rename();
    QStringList log = s.lines();
    QCOMPARE(log.takeLast(), u"%1 file(s) were renamed, 0 skipped."_s.arg(expected.size()));
    QCOMPARE(log, asRenameLog(preview));

    // Collected by the run itself, not taken from a listing: the same order.
    s.form->UndoRename();
    QCOMPARE(s.env.entries(), before);
    s.form->RenFiles();
    log = s.lines();
    log.removeLast();
    QCOMPARE(log, asRenameLog(preview));
    s.form->UndoRename();
    QCOMPARE(s.env.entries(), before);
}

// Through the list's menu by keyboard, with the choices a screen reader reads out; the store
// keeps the order as a value of its own, and the next start lists in it.
void CameraTest::theOrderIsChosenByKeyboardAndRemembered()
{
    Session s;
    s.openOn({{"IMG_10.jpg"}, {"IMG_2.jpg"}});
    QCOMPARE(s.lines().mid(0, 2), (QStringList{u"IMG_10.jpg"_s, u"IMG_2.jpg"_s}));
    s.window().infoList()->setFocus();
    const QStringList spoken = chooseOrderByKeyboard(s.window().infoList(), u"Number in order of"_s,
                                                     u"name, numbers by value"_s);
    QCOMPARE(spoken, (QStringList{u"folder order [checked]"_s, u"date taken"_s, u"name, numbers by value"_s}));
    QCOMPARE(s.lines().mid(0, 2), (QStringList{u"IMG_2.jpg"_s, u"IMG_10.jpg"_s}));
    QVERIFY2(s.env.storeText().contains("\"NumberingOrder\"=dword:00000002"), s.env.storeText().constData());

    s.form.reset();
    s.start();
    QCOMPARE(s.lines().mid(0, 2), (QStringList{u"IMG_2.jpg"_s, u"IMG_10.jpg"_s}));

    s.form->RusLanguage();
    const QStringList russian = chooseOrderByKeyboard(s.window().infoList(), u"Нумеровать по порядку"_s,
                                                      u"дата съёмки"_s);
    QCOMPARE(russian, (QStringList{u"как в папке"_s, u"дата съёмки"_s, u"имя, числа по значению [checked]"_s}));
    QVERIFY(s.env.storeText().contains("\"NumberingOrder\"=dword:00000001"));
}

// What the program never wrote there reads as the designed order, without a word.
void CameraTest::anUnknownStoredOrderIsTheFolderOrder()
{
    for (const QByteArray& stored :
         {QByteArray("\"NumberingOrder\"=dword:00000007\r\n"), QByteArray("\"NumberingOrder\"=\"date\"\r\n")}) {
        Session s;
        s.env.createFile("IMG_10.jpg");
        s.env.createFile("IMG_2.jpg");
        s.openForRename("jpg", "_", stored);
        QVERIFY(s.shownAtStart.isEmpty());
        QCOMPARE(s.lines().mid(0, 2), (QStringList{u"IMG_10.jpg"_s, u"IMG_2.jpg"_s}));
        QVERIFY(s.env.storeText().contains(stored.chopped(2)));
    }
}

// The window's table shows the rows in the order chosen, and follows a new choice.
void CameraTest::thePreviewWindowFollowsTheOrder()
{
    Session s;
    s.openOn({{"b.jpg", u"2024:05:01 10:00:00"_s}, {"a.jpg", u"2024:05:01 11:00:00"_s}});
    s.form->ChooseNumberingOrder(EntryOrder::DateTaken);
    s.form->OpenPreviewWindow(PreviewRequest::Kind::Rename);
    const auto rows = [&s] {
        QStringList seen;
        const auto* window = s.form->findChild<QWidget*>(u"PreviewWindow"_s);
        const auto* table = window ? window->findChild<QAbstractItemView*>(u"PreviewTable"_s) : nullptr;
        for (int row = 0; table && table->model() && row < table->model()->rowCount(); ++row)
            seen << table->model()->index(row, 0).data().toString() + u" > "_s
                        + table->model()->index(row, 1).data().toString();
        return seen;
    };
    QTRY_COMPARE_WITH_TIMEOUT(rows(), (QStringList{u"b.jpg > Trip_001.jpg"_s, u"a.jpg > Trip_002.jpg"_s}), 5000);
    s.form->ChooseNumberingOrder(EntryOrder::NameNumbers);
    QTRY_COMPARE_WITH_TIMEOUT(rows(), (QStringList{u"a.jpg > Trip_001.jpg"_s, u"b.jpg > Trip_002.jpg"_s}), 5000);
}

// Where the list shows a run's log, no listing is there to plan from: the preview window reads
// the folder itself and shows its rows in the chosen order too, each with its old name.
void CameraTest::thePreviewWindowReadingTheFolderItselfFollowsTheOrder()
{
    Session s;
    s.openOn({{"b.jpg", u"2024:05:01 10:00:00"_s}, {"a.jpg", u"2024:05:01 11:00:00"_s}, {"c.jpg", QString()}});
    s.form->ChooseNumberingOrder(EntryOrder::NameNumbers);
    s.form->RenumberFiles();
    s.form->UndoRename();
    s.form->OpenPreviewWindow(PreviewRequest::Kind::Rename);
    const auto rows = [&s] {
        QStringList seen;
        const auto* window = s.form->findChild<QWidget*>(u"PreviewWindow"_s);
        const auto* table = window ? window->findChild<QAbstractItemView*>(u"PreviewTable"_s) : nullptr;
        for (int row = 0; table && table->model() && row < table->model()->rowCount(); ++row)
            seen << table->model()->index(row, 0).data().toString() + u" > "_s
                        + table->model()->index(row, 1).data().toString();
        return seen;
    };
    QTRY_COMPARE_WITH_TIMEOUT(
        rows(), (QStringList{u"a.jpg > Trip_001.jpg"_s, u"b.jpg > Trip_002.jpg"_s, u"c.jpg > Trip_003.jpg"_s}), 5000);
}

// Dates are read with a yield after each: the window answers meanwhile, and a listing
// typed for then takes the list over at once, with nothing left of the first.
void CameraTest::aListingReadingDatesGivesWayToANewerOne()
{
    Photos photos;
    for (int i = 0; i < 40; ++i)
        photos << Photo("p" + QByteArray::number(i) + ".jpg",
                        u"2024:05:01 10:00:%1"_s.arg(59 - i, 2, 10, QLatin1Char('0')));
    Session s;
    s.openOn(photos);
    s.env.createFile("only.png");
    int yieldsBeforeTheFirstLine = 0;
    QTimer typing;
    typing.setInterval(0);
    QObject::connect(&typing, &QTimer::timeout, [&] {
        if (++yieldsBeforeTheFirstLine == 10) {
            typing.stop();
            s.window().typeExtension(u"png"_s);
        }
    });
    typing.start();
    s.form->ChooseNumberingOrder(EntryOrder::DateTaken);
    QCOMPARE(yieldsBeforeTheFirstLine, 10);
    QCOMPARE(s.lines(), (QStringList{u"only.png"_s}));
    QCOMPARE(s.window().edit(4)->text(), u"1 files found"_s);
}

// A small grey TIFF, the container the common RAW formats (CR2, NEF, ARW, DNG) are made in.
QByteArray plainTiff()
{
    constexpr quint32 side = 64;
    QByteArray tiff("II*\0", 4);
    const auto word = [&tiff](quint16 value) { tiff.append(char(value & 0xFF)).append(char(value >> 8)); };
    const auto dword = [&word](quint32 value) {
        word(static_cast<quint16>(value & 0xFFFF));
        word(static_cast<quint16>(value >> 16));
    };
    dword(8 + side * side);
    tiff.append(QByteArray(qsizetype{side} * side, char(0x80)));
    const quint16 entries[][4] = {{256, 3, 1, side}, {257, 3, 1, side}, {258, 3, 1, 8},    {259, 3, 1, 1},
                                  {262, 3, 1, 1},    {273, 4, 1, 8},    {278, 3, 1, side}, {279, 4, 1, side * side}};
    word(static_cast<quint16>(std::size(entries)));
    for (const auto& entry : entries) {
        word(entry[0]);
        word(entry[1]);
        dword(entry[2]);
        entry[1] == 3 ? (word(entry[3]), word(0)) : dword(entry[3]);
    }
    dword(0);
    return tiff;
}

void CameraTest::aTiffBasedRawIsDatedToo()
{
    Session s;
    s.env.createFile("b.tif", plainTiff());
    s.env.createFile("a.tif", plainTiff());
    Session::runExiftool({u"-overwrite_original"_s, u"-DateTimeOriginal=2024:05:01 11:00:00"_s, s.env.path(u"a.tif"_s),
                          u"-execute"_s, u"-overwrite_original"_s, u"-DateTimeOriginal=2024:05:01 10:00:00"_s,
                          s.env.path(u"b.tif"_s), u"-execute"_s});
    s.setModified("a.tif", u"2020-01-01 00:00:00"_s);
    s.setModified("b.tif", u"2021-01-01 00:00:00"_s);
    s.openForRename("tif", "_");
    s.form->ChooseNumberingOrder(EntryOrder::DateTaken);
    QCOMPARE(s.lines(), (QStringList{u"b.tif"_s, u"a.tif"_s}));
}

// A description of 50 KB before the EXIF directory puts the date far past the first bytes
// read: it is read where it lies, with its sub-seconds and offset.
void CameraTest::aDateFarIntoALongExifBlockIsRead()
{
    Session s;
    const QByteArray jpeg = plainJpeg();
    s.env.createFile("a.jpg", jpeg);
    s.env.createFile("b.jpg", jpeg);
    const QString description = u"-ImageDescription="_s + QString(50000, u'x');
    Session::runExiftool({u"-overwrite_original"_s, description, u"-DateTimeOriginal=2024:05:01 10:00:00"_s,
                          u"-SubSecTimeOriginal=5"_s, u"-OffsetTimeOriginal=+00:00"_s, s.env.path(u"a.jpg"_s),
                          u"-execute"_s, u"-overwrite_original"_s, description,
                          u"-DateTimeOriginal=2024:05:01 12:00:00"_s, u"-SubSecTimeOriginal=4"_s,
                          u"-OffsetTimeOriginal=+02:00"_s, s.env.path(u"b.jpg"_s), u"-execute"_s});
    s.setModified("a.jpg", u"2020-01-01 00:00:00"_s);
    s.setModified("b.jpg", u"2021-01-01 00:00:00"_s);
    s.openForRename("jpg", "_");
    s.form->ChooseNumberingOrder(EntryOrder::DateTaken);
    QCOMPARE(s.lines(), (QStringList{u"b.jpg"_s, u"a.jpg"_s}));
}

// The renumbering takes the order from where the rename does: its preview, its run on the
// listing's names and its run on names it collects itself agree.
void CameraTest::theRenumberingNumbersInTheChosenOrder()
{
    Session s;
    s.openOn({{"IMG_10.jpg", u"2024:05:01 09:00:00"_s},
              {"IMG_2.jpg", u"2024:05:01 11:00:00"_s},
              {"IMG_3.jpg", u"2024:05:01 10:00:00"_s}});
    const QList<QByteArray> before = s.env.entries();
    const QStringList expected{u"IMG_10.jpg...Trip_001.jpg - Ok"_s, u"IMG_3.jpg...Trip_002.jpg - Ok"_s,
                               u"IMG_2.jpg...Trip_003.jpg - Ok"_s};
    s.form->ChooseNumberingOrder(EntryOrder::DateTaken);
    s.form->PreviewRenumbering();
    QCOMPARE(asRenameLog(s.lines()), expected);
    for (const bool fromTheListing : {true, false}) {
        if (fromTheListing)
            s.form->ExtChange();
        s.form->RenumberFiles();
        QStringList log = s.lines();
        log.removeLast();
        QCOMPARE(log, expected);
        s.form->UndoRename();
        QCOMPARE(s.env.entries(), before);
    }
}

// The series' members keep their places (closing its gaps, _1000 after _999); the new photos
// follow in the order chosen, whatever their names sort like against the series name.
void CameraTest::aRenumberingKeepsTheSeriesThenTheChosenOrder()
{
    Session s;
    s.openOn({{"Trip_1000.jpg", u"2024:05:01 08:00:00"_s},
              {"Trip_999.jpg", u"2024:05:01 09:00:00"_s},
              {"Trip_001.jpg", u"2024:05:01 12:00:00"_s},
              {"AAA.jpg", u"2024:05:02 10:00:00"_s},
              {"ZZZ.jpg", u"2024:05:01 07:00:00"_s}});
    const QList<QByteArray> before = s.env.entries();
    s.form->ChooseNumberingOrder(EntryOrder::DateTaken);
    const QStringList expected{u"Trip_001.jpg...Trip_001.jpg - In place"_s, u"Trip_999.jpg...Trip_002.jpg - Ok"_s,
                               u"Trip_1000.jpg...Trip_003.jpg - Ok"_s, u"ZZZ.jpg...Trip_004.jpg - Ok"_s,
                               u"AAA.jpg...Trip_005.jpg - Ok"_s};
    s.form->PreviewRenumbering();
    QStringList preview = s.lines();
    QCOMPARE(preview.takeLast(), u"Preview: 4 file(s) will be renamed, 0 skipped, 1 in place."_s);
    QCOMPARE(asRenameLog(preview << QString()), expected);
    // The preview window tells the same.
    const auto* window = s.form->findChild<QWidget*>(u"PreviewWindow"_s);
    QVERIFY(window);
    const auto* table = window->findChild<QAbstractItemView*>(u"PreviewTable"_s);
    const auto* summary = window->findChild<QLabel*>(u"PreviewSummary"_s);
    QTRY_COMPARE_WITH_TIMEOUT(summary->text(), u"Preview: 4 file(s) will be renamed, 0 skipped, 1 in place."_s, 5000);
    QCOMPARE(table->model()->index(0, 2).data().toString(), u"in place"_s);
    QCOMPARE(table->model()->index(1, 2).data().toString(), u"will rename"_s);
    QCOMPARE(table->model()->index(4, 0).data().toString(), u"AAA.jpg"_s);
    s.form->RenumberFiles();
    QStringList log = s.lines();
    QCOMPARE(log.takeLast(), u"4 file(s) were renamed, 0 skipped, 1 in place."_s);
    QCOMPARE(log, expected);
    s.form->UndoRename();
    QCOMPARE(s.env.entries(), before);
}

void CameraTest::aListOfExtensionsIsOneSeries_data()
{
    QTest::addColumn<QList<QByteArray>>("entries");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("expectedLog");
    using Names = QList<QByteArray>;
    QTest::newRow("jpg;jpeg, mixed case")
        << Names{"a.JPG", "b.jpeg", "c.JPEG", "d.jpg", "e.png", "f.jpg.txt"} << u"JPG;jpeg"_s
        << QStringList{u"a.JPG...Trip_001.jpg - Ok"_s, u"b.jpeg...Trip_002.jpeg - Ok"_s,
                       u"c.JPEG...Trip_003.jpeg - Ok"_s, u"d.jpg...Trip_004.jpg - Ok"_s};
    // The entry already under a name of the series is one of it, and numbered in its place;
    // the name another member's entry would take is free.
    QTest::newRow("a name of the series taken")
        << Names{"a.jpg", "b.jpeg", "Trip_003.jpg", "Trip_002.jpeg"} << u"jpg;jpeg"_s
        << QStringList{u"a.jpg...Trip_001.jpg - Ok"_s, u"b.jpeg...Trip_002.jpeg - Skip"_s,
                       u"Trip_002.jpeg...Trip_003.jpeg - Ok"_s, u"Trip_003.jpg...Trip_004.jpg - Ok"_s};
    QTest::newRow("the longest member an entry ends in")
        << Names{"a.gz", "b.tar.gz"} << u"gz;tar.gz"_s
        << QStringList{u"a.gz...Trip_001.gz - Ok"_s, u"b.tar.gz...Trip_002.tar.gz - Ok"_s};
}

// One numbering over every member; each entry keeps its own extension in lower case. The
// list shows the entries numbered, the preview foresees the run line for line, and the undo
// puts every name back.
void CameraTest::aListOfExtensionsIsOneSeries()
{
    QFETCH(QList<QByteArray>, entries);
    QFETCH(QString, mask);
    QFETCH(QStringList, expectedLog);
    Session s;
    for (const QByteArray& entry : entries)
        s.env.createFile(entry, entry);
    s.openForRename(mask.toUtf8(), "_");
    s.setCommonName(u"Trip"_s);
    QCOMPARE(s.window().edit(4)->text(), u"%1 files found"_s.arg(expectedLog.size()));
    const QList<QByteArray> before = s.env.entries();

    s.form->PreviewRename();
    const QStringList preview = s.lines();
    QCOMPARE(asRenameLog(preview), expectedLog);
    s.form->ExtChange();
    s.rename();
    QStringList log = s.lines();
    log.removeLast();
    QCOMPARE(log, expectedLog);
    for (const QString& line : expectedLog) {
        if (!line.endsWith(u" - Ok"_s))
            continue;
        const QStringList names = line.chopped(5).split(u"..."_s);
        QCOMPARE(s.env.contents(names[1].toUtf8()), names[0].toUtf8());
    }
    s.form->UndoRename();
    QCOMPARE(s.env.entries(), before);
    for (const QByteArray& entry : entries)
        QCOMPARE(s.env.contents(entry), entry);
}

void CameraTest::aRenumberingNumbersAListInOneSeries_data()
{
    QTest::addColumn<QList<QByteArray>>("entries");
    QTest::addColumn<QStringList>("expectedLog");
    QTest::addColumn<QString>("summary");
    using Names = QList<QByteArray>;
    QTest::newRow("the series' members first, whichever member of the list")
        << Names{"a.JPG", "Trip_001.jpeg", "Trip_003.jpg", "b.Jpeg", "c.jpg", "e.png"}
        << QStringList{u"Trip_001.jpeg...Trip_001.jpeg - In place"_s, u"Trip_003.jpg...Trip_002.jpg - Ok"_s,
                       u"a.JPG...Trip_003.jpg - Ok"_s, u"b.Jpeg...Trip_004.jpeg - Ok"_s, u"c.jpg...Trip_005.jpg - Ok"_s}
        << u"4 file(s) were renamed, 0 skipped, 1 in place."_s;
    // Its extension in capitals, it holds no name of the series, and takes one.
    QTest::newRow("a capital extension is no name of the series")
        << Names{"Trip_002.JPEG", "x.jpg"}
        << QStringList{u"Trip_002.JPEG...Trip_001.jpeg - Ok"_s, u"x.jpg...Trip_002.jpg - Ok"_s}
        << u"2 file(s) were renamed, 0 skipped."_s;
    // Equal numbers keep the folder's order.
    QTest::newRow("two members of one number")
        << Names{"Trip_002.jpeg", "Trip_001.jpg", "Trip_001.jpeg"}
        << QStringList{u"Trip_001.jpeg...Trip_001.jpeg - In place"_s, u"Trip_001.jpg...Trip_002.jpg - Ok"_s,
                       u"Trip_002.jpeg...Trip_003.jpeg - Ok"_s}
        << u"2 file(s) were renamed, 0 skipped, 1 in place."_s;
}

// "jpg;jpeg" renumbered: one series over both, each entry keeping its own extension lowered,
// the series' members first. Both previews foresee the run line for line; the undo puts
// every name back.
void CameraTest::aRenumberingNumbersAListInOneSeries()
{
    QFETCH(QList<QByteArray>, entries);
    QFETCH(QStringList, expectedLog);
    QFETCH(QString, summary);
    Session s;
    for (const QByteArray& entry : entries)
        s.env.createFile(entry, entry);
    s.openForRename("JPG;jpeg", "_");
    s.setCommonName(u"Trip"_s);
    const QList<QByteArray> before = s.env.entries();

    s.form->PreviewRenumbering();
    QStringList preview = s.lines();
    QCOMPARE(preview.takeLast(), u"Preview: "_s + QString(summary).replace(u"were renamed"_s, u"will be renamed"_s));
    QStringList foreseen;
    for (QString line : preview)
        foreseen << line.replace(u" - will rename"_s, u" - Ok"_s).replace(u" - in place"_s, u" - In place"_s);
    QCOMPARE(foreseen, expectedLog);
    QCOMPARE(s.previewWindowLog(expectedLog.size()), expectedLog);

    s.form->RenumberFiles();
    QStringList log = s.lines();
    QCOMPARE(log.takeLast(), summary);
    QCOMPARE(log, expectedLog);
    s.checkTheRunThenUndo(expectedLog, entries, before);
}

void CameraTest::companionsMoveWithTheirPhoto_data()
{
    QTest::addColumn<QList<QByteArray>>("entries");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<bool>("companions");
    QTest::addColumn<QStringList>("expectedLog");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<bool>("renumbering");
    using Names = QList<QByteArray>;
    // The folder tells names apart by case: img_2.cr2 goes with no photo.
    QTest::newRow("RAW, video and both sidecar styles")
        << Names{"IMG_1.JPG", "IMG_1.CR2", "IMG_1.xmp", "IMG_1.JPG.xmp",
                 "IMG_1.MOV", "IMG_2.jpg", "img_2.cr2", "notes.txt"}
        << u"jpg"_s << true
        << QStringList{u"IMG_1.JPG...Trip_001.jpg - Ok"_s,         u"IMG_1.CR2...Trip_001.cr2 - Ok"_s,
                       u"IMG_1.JPG.xmp...Trip_001.jpg.xmp - Ok"_s, u"IMG_1.MOV...Trip_001.mov - Ok"_s,
                       u"IMG_1.xmp...Trip_001.xmp - Ok"_s,         u"IMG_2.jpg...Trip_002.jpg - Ok"_s}
        << u"6 file(s) were renamed, 0 skipped."_s << false;
    // Trip_001.xmp is nobody's companion, but holds a name the first group needs.
    QTest::newRow("one member's new name taken")
        << Names{"IMG_1.JPG", "IMG_1.CR2", "IMG_1.xmp", "Trip_001.xmp", "IMG_2.JPG", "IMG_2.CR2"} << u"jpg"_s << true
        << QStringList{u"IMG_1.JPG...Trip_001.jpg - Skip"_s, u"IMG_1.CR2...Trip_001.cr2 - Skip"_s,
                       u"IMG_1.xmp...Trip_001.xmp - Skip"_s, u"IMG_2.JPG...Trip_002.jpg - Ok"_s,
                       u"IMG_2.CR2...Trip_002.cr2 - Ok"_s}
        << u"2 file(s) were renamed, 3 skipped."_s << false;
    // A photo already under its new name stays, and its companions join it.
    QTest::newRow("a photo in place") << Names{"Trip_002.jpg", "Trip_002.CR2", "b.jpg", "b.jpg.xmp"} << u"jpg"_s << true
                                      << QStringList{u"b.jpg...Trip_001.jpg - Ok"_s,
                                                     u"b.jpg.xmp...Trip_001.jpg.xmp - Ok"_s,
                                                     u"Trip_002.jpg...Trip_002.jpg - Skip"_s,
                                                     u"Trip_002.CR2...Trip_002.cr2 - Ok"_s}
                                      << u"3 file(s) were renamed, 1 skipped."_s << false;
    QTest::newRow("a list of extensions, mixed case")
        << Names{"a.JPG", "a.ARW", "b.Jpeg", "b.Jpeg.XMP"} << u"jpg;jpeg"_s << true
        << QStringList{u"a.JPG...Trip_001.jpg - Ok"_s, u"a.ARW...Trip_001.arw - Ok"_s, u"b.Jpeg...Trip_002.jpeg - Ok"_s,
                       u"b.Jpeg.XMP...Trip_002.jpeg.xmp - Ok"_s}
        << u"4 file(s) were renamed, 0 skipped."_s << false;
    QTest::newRow("switched off, as designed")
        << Names{"IMG_1.JPG", "IMG_1.CR2"} << u"jpg"_s << false << QStringList{u"IMG_1.JPG...Trip_001.jpg - Ok"_s}
        << u"1 file(s) were renamed, 0 skipped."_s << false;
    // The renumbering keeps the series, each photo's companions with it.
    QTest::newRow("renumbered, the series kept")
        << Names{"Trip_001.jpg",     "Trip_001.cr2", "Trip_003.jpg", "Trip_003.xmp",
                 "Trip_003.jpg.xmp", "IMG_9.JPG",    "IMG_9.CR2"}
        << u"jpg"_s << true
        << QStringList{u"Trip_001.jpg...Trip_001.jpg - In place"_s, u"Trip_001.cr2...Trip_001.cr2 - In place"_s,
                       u"Trip_003.jpg...Trip_002.jpg - Ok"_s,       u"Trip_003.jpg.xmp...Trip_002.jpg.xmp - Ok"_s,
                       u"Trip_003.xmp...Trip_002.xmp - Ok"_s,       u"IMG_9.JPG...Trip_003.jpg - Ok"_s,
                       u"IMG_9.CR2...Trip_003.cr2 - Ok"_s}
        << u"5 file(s) were renamed, 0 skipped, 2 in place."_s << true;
    // Trip_001.cr2 is nobody's companion: the first group stays whole, and the next, waiting
    // for its photo's name, with it.
    QTest::newRow("renumbered, a companion's new name held outside")
        << Names{"Trip_002.jpg", "Trip_002.CR2", "Trip_001.cr2", "b.jpg", "b.xmp"} << u"jpg"_s << true
        << QStringList{u"Trip_002.jpg...Trip_001.jpg - Skip"_s, u"Trip_002.CR2...Trip_001.cr2 - Skip"_s,
                       u"b.jpg...Trip_002.jpg - Skip"_s, u"b.xmp...Trip_002.xmp - Skip"_s}
        << u"0 file(s) were renamed, 4 skipped."_s << true;
}

// Each member has its line and counts in the summary; both previews foresee the run line for
// line; the undo takes every member back.
void CameraTest::companionsMoveWithTheirPhoto()
{
    QFETCH(QList<QByteArray>, entries);
    QFETCH(QString, mask);
    QFETCH(bool, companions);
    QFETCH(QStringList, expectedLog);
    QFETCH(QString, summary);
    QFETCH(bool, renumbering);
    Session s;
    for (const QByteArray& entry : entries)
        s.env.createFile(entry, entry);
    s.openForRename(mask.toUtf8(), "_");
    s.setCommonName(u"Trip"_s);
    s.form->NumberCompanions(companions);
    const QList<QByteArray> before = s.env.entries();

    renumbering ? s.form->PreviewRenumbering() : s.form->PreviewRename();
    QStringList preview = s.lines();
    const QString previewSummary = preview.last();
    QCOMPARE(asRenameLog(preview), expectedLog);
    QCOMPARE(s.previewWindowLog(expectedLog.size()), expectedLog);
    const auto* shownSummary = s.form->findChild<QLabel*>(u"PreviewSummary"_s);
    QVERIFY(shownSummary);
    QTRY_COMPARE_WITH_TIMEOUT(shownSummary->text(), previewSummary, 5000);

    s.form->ExtChange();
    renumbering ? s.form->RenumberFiles() : s.rename();
    QStringList log = s.lines();
    QCOMPARE(log.takeLast(), summary);
    QCOMPARE(log, expectedLog);
    s.checkTheRunThenUndo(expectedLog, entries, before);
}

// In the list's menu beside the order, for the keyboard and a screen reader; the store keeps
// it as a value of its own, and the next start has it.
void CameraTest::theCompanionsSwitchIsChosenByKeyboardAndRemembered()
{
    Session s;
    s.env.createFile("IMG_1.JPG");
    s.env.createFile("IMG_1.CR2");
    s.openForRename("jpg", "_");
    QVERIFY(!s.form->numbersCompanions());
    QVERIFY(!s.env.storeText().contains("NumberCompanions"));
    // The item as a screen reader is told it, and whether it is on, before the keyboard picks it.
    const auto pick = [&s](const QString& item) {
        const MenuSeen seen = useContextMenu([&s] { openListMenu(s.window().infoList(), MenuOpening::ShiftF10); },
                                             item);
        QCoreApplication::processEvents();
        const qsizetype at = seen.texts.indexOf(item);
        return at < 0 ? QString() : item + (seen.checked[at] ? u" [checked]"_s : QString());
    };
    QCOMPARE(pick(u"Number companions with their photo"_s), u"Number companions with their photo"_s);
    QVERIFY(s.form->numbersCompanions());
    QVERIFY2(s.env.storeText().contains("\"NumberCompanions\"=dword:00000001"), s.env.storeText().constData());

    s.form.reset();
    s.start();
    QVERIFY(s.form->numbersCompanions());
    s.form->RusLanguage();
    QCOMPARE(pick(u"Нумеровать сопутствующие файлы вместе с фото"_s),
             u"Нумеровать сопутствующие файлы вместе с фото [checked]"_s);
    QVERIFY(!s.form->numbersCompanions());
    QVERIFY(s.env.storeText().contains("\"NumberCompanions\"=dword:00000000"));
}

void CameraTest::theFolderDecidesWhatTheSameBaseNameIs_data()
{
    QTest::addColumn<bool>("ignoringCase");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("names told apart by case")
        << false << QStringList{u"IMG_1.JPG: IMG_1.CR2, IMG_1.JPG.xmp"_s, u"IMG_2.jpg: "_s, u"x.jpg: "_s};
    QTest::newRow("case ignored") << true
                                  << QStringList{u"IMG_1.JPG: IMG_1.CR2, img_1.jpg.XMP, IMG_1.JPG.xmp"_s,
                                                 u"IMG_2.jpg: img_2.cr2"_s, u"x.jpg: "_s};
}

// The photos IMG_1.JPG, IMG_2.jpg and x.jpg among other entries: which go with which, as a
// folder with each rule for case compares names. Names with no base (".xmp", "x.") go with none.
void CameraTest::theFolderDecidesWhatTheSameBaseNameIs()
{
    QFETCH(bool, ignoringCase);
    QFETCH(QStringList, expected);
    const QList<QByteArray> photos{"IMG_1.JPG", "IMG_2.jpg", "x.jpg"};
    std::vector<char> bytes;
    std::vector<EntryNames::Span> spans;
    for (const QByteArray& name : {QByteArray("IMG_1.CR2"), QByteArray("img_1.jpg.XMP"), QByteArray("IMG_1.JPG"),
                                   QByteArray("IMG_1.JPG.xmp"), QByteArray("IMG_2.jpg"), QByteArray("img_2.cr2"),
                                   QByteArray(".xmp"), QByteArray("x."), QByteArray("x.jpg")}) {
        spans.push_back({static_cast<std::uint32_t>(bytes.size()), static_cast<std::uint32_t>(name.size())});
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back('\0');
    }
    FolderNameRules rules;
    rules.comparison = ignoringCase ? NameComparison::IgnoringCase : NameComparison::Exact;
    const Companions companions(
        photos.size(), [&photos](std::size_t i) { return QByteArrayView(photos[i]); },
        EntryNames(std::move(bytes), std::move(spans)), matchingTheMask(u"jpg"_s), folderNameFold(rules));
    QStringList seen;
    for (std::size_t p = 0; p < std::size_t(photos.size()); ++p) {
        QStringList names;
        for (const Companions::Companion& companion : companions.of(p))
            names << QString::fromUtf8(companion.name);
        seen << QString::fromUtf8(photos[p]) + u": "_s + names.join(u", "_s);
    }
    QCOMPARE(seen, expected);
}

// A cancel between two members of a group: the group goes on to its last member, and the
// entries after it are left as they were.
void CameraTest::aCancelLetsTheGroupUnderWayFinish()
{
    Session s;
    for (const char* name : {"IMG_1.JPG", "IMG_1.CR2", "IMG_1.xmp", "IMG_2.JPG", "IMG_2.CR2"})
        s.env.createFile(name, name);
    s.openForRename("jpg", "_");
    s.setCommonName(u"Trip"_s);
    s.form->NumberCompanions(true);
    s.whenTheListHolds(1, [&s] { s.window().button("CloseButton")->click(); });
    s.rename();
    QCOMPARE(s.lines(), (QStringList{u"IMG_1.JPG...Trip_001.jpg - Ok"_s, u"IMG_1.CR2...Trip_001.cr2 - Ok"_s,
                                     u"IMG_1.xmp...Trip_001.xmp - Ok"_s, u"IMG_2.JPG...Trip_002.jpg - Skip"_s,
                                     u"IMG_2.CR2...Trip_002.cr2 - Skip"_s, u"3 file(s) were renamed, 2 skipped."_s}));
    QCOMPARE(s.env.entries(),
             (QList<QByteArray>{"IMG_2.CR2", "IMG_2.JPG", "Trip_001.cr2", "Trip_001.jpg", "Trip_001.xmp"}));
    // The group recorded ahead with the first, never reached, leaves no record behind.
    QCOMPARE(QDir(s.env.journalFolder()).entryList({u"*.journal"_s}, QDir::Files | QDir::Hidden), QStringList());
}

void CameraTest::noRecordNoGroup_data()
{
    QTest::addColumn<bool>("russian");
    QTest::newRow("English") << false;
    QTest::newRow("Russian") << true;
}

// Where the group's record cannot be written (no state folder at all), a photo with companions
// keeps its name with them, said once in the window's language; a photo alone is renamed.
void CameraTest::noRecordNoGroup()
{
    QFETCH(bool, russian);
    Session s;
    for (const char* name : {"IMG_1.JPG", "IMG_1.CR2", "IMG_2.JPG"})
        s.env.createFile(name, name);
    const QByteArray home = qgetenv("HOME");
    const QByteArray stateHome = qgetenv("XDG_STATE_HOME");
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", home);
        qputenv("XDG_STATE_HOME", stateHome);
    });
    qunsetenv("HOME");
    qputenv("XDG_STATE_HOME", "relative/state");
    s.openForRename("jpg", "_", russian ? "\"Language\"=dword:00000001\r\n" : "");
    s.setCommonName(u"Trip"_s);
    s.form->NumberCompanions(true);
    s.rename();
    const QString said =
        russian ? u"Фото с сопутствующими файлами в %1 не переименовываются: их группы невозможно записать "
                  u"(HOME не задан, а XDG_STATE_HOME — не абсолютный путь)"_s
                : u"Photos with companions are not renamed in %1: their groups cannot be recorded "
                  u"(HOME is not set and XDG_STATE_HOME is not an absolute path)"_s;
    QCOMPARE(s.lines(), (QStringList{said.arg(s.env.folder()), u"IMG_1.JPG...Trip_001.jpg - Skip"_s,
                                     u"IMG_1.CR2...Trip_001.cr2 - Skip"_s, u"IMG_2.JPG...Trip_002.jpg - Ok"_s,
                                     russian ? u"1 файла(ов) переименовано, 2 пропущено."_s
                                             : u"1 file(s) were renamed, 2 skipped."_s}));
    QCOMPARE(s.env.entries(), (QList<QByteArray>{"IMG_1.CR2", "IMG_1.JPG", "Trip_002.jpg"}));
}

// Each member is checked as a single extension is, by the renumbering too.
void CameraTest::everyMemberOfAListPassesTheExtensionCheck_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<bool>("renumbering");
    QTest::newRow("a program's extension") << u"jpg;EXE"_s << false;
    QTest::newRow("an empty member at the end") << u"jpg;"_s << false;
    QTest::newRow("an empty member between") << u"jpg;;jpeg"_s << false;
    QTest::newRow("a wildcard") << u"jpg;j*g"_s << false;
    QTest::newRow("renumbering a list") << u"jpg;EXE"_s << true;
}

void CameraTest::everyMemberOfAListPassesTheExtensionCheck()
{
    QFETCH(QString, mask);
    QFETCH(bool, renumbering);
    Session s;
    s.env.createFile("a.jpg", "a");
    s.env.createFile("b.jpeg", "b");
    s.openForRename(mask.toUtf8(), "_");
    const QList<QByteArray> before = s.env.entries();
    if (renumbering)
        s.form->RenumberFiles();
    else
        s.rename();
    QCOMPARE(s.dialogs.shown.size(), 1);
    QCOMPARE(s.dialogs.shown.first().text, u"Invalid mask!"_s);
    QWidget* focused = s.window().designedControl(s.form->focusWidget());
    QVERIFY(focused);
    QCOMPARE(focused->objectName(), u"ExtBox"_s);
    QCOMPARE(s.env.entries(), before);
}

QTEST_MAIN(CameraTest)
#include "tst_camera.moc"

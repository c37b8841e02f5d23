/*
 * Times the ordering of photos by date taken and prints the figures on one line. dateOrderRounds
 * sets EntryOrdering against bareLoop on the same files and checks the positions it returns;
 * dateOrderGapMs then opens the real form on ten times as many photos and meters the event loop
 * while they are listed again. Both make their photos with cameraJpeg and writePhotos, and
 * secondTaken supplies both the dates written and the order expected. A failed check throws, which
 * dateOrderBench turns into an error line and exit code 1.
 */
#include "bench/DateOrderRun.h"

#include "app/Unit1.h"
#include "bench/AnsweringDialogs.h"
#include "bench/EventLoopGapMeter.h"
#include "bench/RoundReport.h"
#include "platform/EntryOrder.h"
#include "platform/Folder.h"
#include "platform/posix/PosixFolder.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Must have the same length as the dates writePhotos puts in its place, 19 characters, or the
// offsets inside the EXIF block would shift.
constexpr char DateMark[] = "2024:05:01 10:00:00";

void check(bool condition, const std::string& what)
{
    if (!condition)
        throw std::runtime_error(what);
}

// A JPEG as a camera writes it: an EXIF block of tens of kilobytes (maker notes) before the
// picture, its date taken at a place the copies rewrite.
QByteArray cameraJpeg(std::size_t makerNoteBytes)
{
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    Exiv2::Image::AutoPtr jpeg = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.constData()),
                                                           bytes.size());
    jpeg->readMetadata();
    Exiv2::ExifData& exif = jpeg->exifData();
    exif["Exif.Image.Make"] = "Bench";
    exif["Exif.Image.Model"] = "Camera";
    exif["Exif.Photo.DateTimeOriginal"] = DateMark;
    exif["Exif.Photo.SubSecTimeOriginal"] = "42";
    exif["Exif.Photo.OffsetTimeOriginal"] = "+02:00";
    if (makerNoteBytes > 0) {
        // The bulk goes into the user comment. A JPEG segment states its length in 16 bits, so the
        // whole EXIF block has to stay under 64 KB, which the 48 KB used for the rounds does. A
        // size of 0 leaves the tag out.
        const std::vector<Exiv2::byte> note(makerNoteBytes, 0x5A);
        Exiv2::DataValue value(note.data(), static_cast<long>(note.size()), Exiv2::invalidByteOrder, Exiv2::undefined);
        exif["Exif.Photo.UserComment"].setValue(&value);
    }
    jpeg->writeMetadata();
    // writeMetadata changes the image's own io, not `bytes`, so the finished file is read back
    // from there, after a seek to its start.
    Exiv2::BasicIo& io = jpeg->io();
    io.seek(0, Exiv2::BasicIo::beg);
    const Exiv2::DataBuf written = io.read(static_cast<long>(io.size()));
    return QByteArray(reinterpret_cast<const char*>(written.pData_), static_cast<qsizetype>(written.size_));
}

// The second of the day the `i`-th photo was taken at: an order unlike the names'.
int secondTaken(int i)
{
    return (i * 7919) % 86400;
}

// `count` copies of the photo, each taken at its own second, in a name order unlike the dates'.
void writePhotos(const QString& folder, const QByteArray& photo, int count, qsizetype padTo)
{
    const qsizetype mark = photo.indexOf(DateMark);
    check(mark >= 0, "the photo holds no date");
    QByteArray copy = photo;
    // Zeros after the end of the picture only enlarge the file. With 96 KB each photo is longer
    // than the 64 KB bareLoop asks for. A padTo of 0 adds nothing.
    if (copy.size() < padTo)
        copy.append(QByteArray(padTo - copy.size(), '\0'));
    for (int i = 0; i < count; ++i) {
        const int second = secondTaken(i);
        const QByteArray date = QStringLiteral("2024:05:01 %1:%2:%3")
                                    .arg(second / 3600, 2, 10, QLatin1Char('0'))
                                    .arg(second / 60 % 60, 2, 10, QLatin1Char('0'))
                                    .arg(second % 60, 2, 10, QLatin1Char('0'))
                                    .toLatin1();
        // The position was found once, in the original, and stays valid because each date
        // overwrites the previous one at equal length.
        copy.replace(mark, date.size(), date);
        QFile file(folder + QStringLiteral("/IMG_%1.jpg").arg(i, 6, 10, QLatin1Char('0')));
        check(file.open(QIODevice::WriteOnly) && file.write(copy) == copy.size(), "cannot write a photo");
    }
}

// Sorted by name, so that index i in the result is photo i; the expected order is built on that.
std::vector<std::string> namesIn(const QString& folder)
{
    std::vector<std::string> names;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
        names.push_back(QFile::encodeName(name).toStdString());
    return names;
}

double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Opens each file and reads its first 64 KB: the least a date order can cost.
void bareLoop(int folderFd, const std::vector<std::string>& names)
{
    std::vector<char> buffer(std::size_t{64} * 1024);
    for (const std::string& name : names) {
        const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_CLOEXEC);
        check(fd >= 0, "cannot open a photo");
        check(::read(fd, buffer.data(), buffer.size()) > 0, "cannot read a photo");
        ::close(fd);
    }
}

// Each round's bare loop, date order and their ratio.
std::vector<RoundFigures> dateOrderRounds(const QString& under, int count, int rounds)
{
    QTemporaryDir folder(under + QStringLiteral("/varnex-date-order-XXXXXX"));
    check(folder.isValid(), "cannot make the folder");
    writePhotos(folder.path(), cameraJpeg(std::size_t{48} * 1024), count, qsizetype{96} * 1024);
    const std::vector<std::string> names = namesIn(folder.path());
    const Folder handle = Folder::open(folder.path());
    bareLoop(fdOf(handle), names); // into the page cache
    // The photos' names sort as their numbers do: the order is that of their seconds.
    std::vector<std::uint32_t> expected(names.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        expected[i] = static_cast<std::uint32_t>(i);
    // Starts from 0, 1, 2 and so on and sorts these indices by second, giving the photo numbers in
    // date order, the form in which positions() is compared.
    std::sort(expected.begin(), expected.end(),
              [](std::uint32_t a, std::uint32_t b) { return secondTaken(int(a)) < secondTaken(int(b)); });
    std::vector<RoundFigures> figures;
    for (int round = 0; round < rounds; ++round) {
        // Taking turns at going first, so that a change of load hits both alike.
        double bare = 0;
        double ordered = 0;
        std::vector<std::uint32_t> positions;
        const auto orderOnce = [&] {
            // The names are already in memory, so reading the directory is not part of the time.
            // positions() is called inside the timed work so that whatever it does is counted too.
            ordered = secondsOf([&] {
                EntryOrdering ordering(handle, EntryOrder::DateTaken, names.size());
                for (const std::string& name : names)
                    ordering.add(QByteArrayView(name.data(), static_cast<qsizetype>(name.size())));
                positions = ordering.positions();
            });
        };
        if (round % 2 == 1)
            orderOnce();
        bare = secondsOf([&] { bareLoop(fdOf(handle), names); });
        if (round % 2 == 0)
            orderOnce();
        check(positions == expected, "the photos are not in the order they were taken");
        figures.push_back(
            {{"date_order_bare_s", bare}, {"date_order_s", ordered}, {"date_order_ratio", ordered / bare}});
    }
    return figures;
}

// Has to run before the form is made. XDG_CONFIG_HOME should name a folder kept for the run, since
// a store already there is overwritten and not put back.
void writeStore(const QString& folder)
{
    const QString path = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/Corvale/Varnex.reg");
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the store");
    file.write(
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\SOFTWARE\\Corvale\\Varnex]\r\n\"Dir\"=\""
        + QFile::encodeName(folder)
        + "\"\r\n\"Ext\"=\"jpg\"\r\n\"Separator\"=\"_\"\r\n\"SeparatorEnable\"=dword:00000001\r\n"
          "\"Language\"=dword:00000000\r\n\"NumberingOrder\"=dword:00000001\r\n\r\n");
}

double dateOrderGapMs(const QString& under, int count)
{
    QTemporaryDir folder(under + QStringLiteral("/varnex-date-gap-XXXXXX"));
    check(folder.isValid(), "cannot make the folder");
    writePhotos(folder.path(), cameraJpeg(0), count, 0);
    writeStore(folder.path());
    AnsweringDialogs dialogs;
    auto form = std::make_unique<TForm1>(&dialogs, nullptr, TForm1::StartupListing::OnceShown);
    form->show();
    // Found by object name and compared with the exact English text, so a change to either in the
    // form makes the wait below run into its ten-minute limit or fail at once.
    auto* countLine = form->findChild<QLineEdit*>(QStringLiteral("Edit4"));
    const QString expected = QStringLiteral("%1 files found").arg(count);
    QElapsedTimer clock;
    clock.start();
    while (countLine->text() != expected) {
        check(clock.elapsed() < 600000, "the window never showed its listing");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Listed again, measured: the folder in the page cache, as a second look finds it.
    EventLoopGapMeter meter;
    // ExtChange is called directly, so the gaps lie between the turns it makes itself, with the
    // stretch up to stop() as the last. If it made none, the gap would be the whole call.
    meter.start();
    form->ExtChange();
    meter.stop();
    check(countLine->text() == expected, "the listing lost photos");
    return meter.maxGapMs();
}

} // namespace

bool isDateOrderBench(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--date-order", 12) == 0)
            return true;
    return false;
}

// A count below 10, or one that is not a number, becomes 10, and rounds are at least 1. A bare
// `--date-order` keeps the 10,000, other options starting with two dashes are ignored, and the
// last plain argument is the folder to work under.
int dateOrderBench(int argc, char* argv[])
{
    int count = 10000;
    int rounds = 5;
    QString under = QStringLiteral("/tmp");
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--date-order=", 0) == 0)
            count = std::max(10, std::atoi(argument.c_str() + 13));
        else if (argument.rfind("--rounds=", 0) == 0)
            rounds = std::max(1, std::atoi(argument.c_str() + 9));
        else if (argument.rfind("--", 0) != 0)
            under = QString::fromStdString(argument);
    }
    // Made after the arguments are read, because QApplication removes those it recognises from
    // argv, and before the form, which needs it.
    QApplication application(argc, argv);
    try {
        const std::vector<RoundFigures> figures = dateOrderRounds(under, count, rounds);
        const double gap = dateOrderGapMs(under, count * 10);
        std::printf(
            "date_order_entries=%d rounds=%d %s date_order_gap_ms=%.2f\n", count, rounds,
            roundsLine(figures, {{"date_order_bare_s", 4}, {"date_order_s", 4}, {"date_order_ratio", 2}}).c_str(), gap);
    } catch (const std::exception& error) {
        std::printf("date_order error=\"%s\"\n", error.what());
        return 1;
    }
    return 0;
}

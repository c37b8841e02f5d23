#include "tests/support/ScratchMount.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A program that does not start, outlasts 30 seconds, crashes or returns a code other than 0
    // counts as failed.
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

ScratchMount::ScratchMount(const QByteArray& kind, const QString& on) : kind_(kind), on_(QFile::encodeName(on))
{
    if (::geteuid() != 0) {
        whyNot_ = "mounting " + kind + " needs root";
        return;
    }
    const QString base = layers_.path();
    if (kind == "overlayfs") {
        for (const char* layer : {"lower", "upper", "work"})
            QDir(base).mkdir(QString::fromLatin1(layer));
        const QByteArray options = QFile::encodeName(
            u"lowerdir=%1/lower,upperdir=%1/upper,workdir=%1/work"_s.arg(base));
        mounted_ = ::mount("overlay", on_.constData(), "overlay", 0, options.constData()) == 0;
    } else if (kind == "ntfs-3g") {
        if (QStandardPaths::findExecutable(u"ntfs-3g"_s).isEmpty()
            || QStandardPaths::findExecutable(u"mkfs.ntfs"_s, {u"/usr/sbin"_s, u"/sbin"_s}).isEmpty()) {
            whyNot_ = "ntfs-3g or mkfs.ntfs is missing (package ntfs-3g)";
            return;
        }
        const QString image = base + u"/ntfs.img"_s;
        QFile file(image);
        mounted_ = file.open(QIODevice::WriteOnly) && file.resize(qint64{16} * 1024 * 1024);
        file.close();
        // "permissions": modes are kept, as the user's 01000 files need.
        mounted_ = mounted_ && run(u"mkfs.ntfs"_s, {u"-F"_s, u"-Q"_s, u"-q"_s, image})
                   && run(u"ntfs-3g"_s, {u"-o"_s, u"loop,permissions"_s, image, QFile::decodeName(on_)});
    } else if (kind == "ext4-128") {
        // ext4 with 128-byte inodes keeps no birth times, as file systems made long ago or
        // for small disks do.
        if (QStandardPaths::findExecutable(u"mkfs.ext4"_s, {u"/usr/sbin"_s, u"/sbin"_s}).isEmpty()) {
            whyNot_ = "mkfs.ext4 is missing (package e2fsprogs)";
            return;
        }
        const QString image = base + u"/ext4.img"_s;
        QFile file(image);
        mounted_ = file.open(QIODevice::WriteOnly) && file.resize(qint64{16} * 1024 * 1024);
        file.close();
        mounted_ = mounted_ && run(u"mkfs.ext4"_s, {u"-q"_s, u"-F"_s, u"-I"_s, u"128"_s, image})
                   && run(u"mount"_s, {u"-o"_s, u"loop"_s, image, QFile::decodeName(on_)});
        if (mounted_) {
            ::chmod(on_.constData(), 0777);
            ::rmdir((on_ + "/lost+found").constData()); // a folder of the user's holds only theirs
        }
    }
    if (!mounted_ && whyNot_.isEmpty())
        whyNot_ = "could not mount " + kind + " here";
}

ScratchMount::~ScratchMount()
{
    if (mounted_)
        ::umount2(on_.constData(), MNT_DETACH);
    for (const std::unique_ptr<QTemporaryDir>& holder : numberHolders_)
        ::umount2(QFile::encodeName(holder->path()).constData(), MNT_DETACH);
}

namespace {

QByteArray deviceOf(const QByteArray& path)
{
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 ? QByteArray::number(quint64(info.st_dev)) : QByteArray();
}

// ntfs-3g lets go of its image a moment after the kernel has unmounted it.
bool mountNtfs(const QString& image, const QString& on)
{
    for (int tries = 0; tries < 100; ++tries) {
        if (run(u"ntfs-3g"_s, {u"-o"_s, u"loop,permissions"_s, image, on}))
            return true;
        QThread::msleep(50);
    }
    return false;
}

} // namespace

bool ScratchMount::remountUnderANewDeviceNumber()
{
    if (!mounted_ || kind_ != "ntfs-3g") {
        whyNot_ = "only a mounted ntfs-3g is remounted";
        return false;
    }
    const QByteArray before = deviceOf(on_);
    const QString image = layers_.path() + u"/ntfs.img"_s;
    // While ours is away, a small tmpfs takes the number it gave back (every FUSE and tmpfs
    // mount draws from the one pool of unnamed device numbers, lowest first), so ours comes
    // back under another. Mounts elsewhere on the machine free lower numbers meanwhile, so a
    // holder may take one of those instead: holders are added, each kept, until one has it.
    for (int attempt = 0; attempt < 16; ++attempt) {
        // Unmounted for good (not lazily), so that ntfs-3g writes everything out and exits.
        mounted_ = false;
        if (::umount2(on_.constData(), 0) != 0) {
            whyNot_ = "could not unmount ntfs-3g";
            return false;
        }
        auto holder = std::make_unique<QTemporaryDir>();
        if (!holder->isValid()
            || ::mount("none", QFile::encodeName(holder->path()).constData(), "tmpfs", 0, "size=64k") != 0) {
            whyNot_ = "could not mount a tmpfs to hold the device number";
            return false;
        }
        numberHolders_.push_back(std::move(holder));
        mounted_ = mountNtfs(image, QFile::decodeName(on_));
        if (!mounted_) {
            whyNot_ = "could not mount ntfs-3g again";
            return false;
        }
        if (deviceOf(on_) != before)
            return true;
    }
    whyNot_ = "the remount kept the device number " + before;
    return false;
}

/*
 * Builds a throwaway 16 MiB image file, formats it and mounts it over the caller's folder, all in
 * the constructor, and unmounts it in the destructor. The first step that fails stores its reason
 * and ends the construction without throwing. A caller must therefore read whyNot() before relying
 * on the folder: an empty string means the mount is in place.
 */
#pragma once

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <unistd.h>

// A fresh NTFS image mounted over a folder by ntfs-3g with ignore_case, for as long as the
// object lives: one entry answers to every case form of its name, and the folder lists
// every name in small letters. `moreOptions` are added to the mount's (such as windows_names).
class CaseIgnoringMount {
public:
    explicit CaseIgnoringMount(const QString& folder, const QString& moreOptions = {}) : folder_(folder)
    {
        const QString format = program("mkntfs");
        const QString mount = program("lowntfs-3g");
        if (::geteuid() != 0 || !QFile::exists(QStringLiteral("/dev/fuse")))
            whyNot_ = QStringLiteral("mounting needs root and /dev/fuse");
        else if (format.isEmpty() || mount.isEmpty())
            whyNot_ = QStringLiteral("mkntfs or lowntfs-3g is missing (Debian package ntfs-3g)");
        if (!whyNot_.isEmpty())
            return;
        const QString image = images_.filePath(QStringLiteral("ntfs.img"));
        QFile file(image);
        // 16 << 20 is 16,777,216 bytes; the file gets its full size here because mkntfs formats it
        // as it stands.
        if (!file.open(QIODevice::WriteOnly) || !file.resize(16 << 20)) {
            whyNot_ = QStringLiteral("no room for the image");
            return;
        }
        file.close();
        // mkntfs refuses a target that is not a block device unless -F forces it. The mount is
        // tried only once the format has succeeded; with moreOptions "windows_names" its options
        // read "ignore_case,windows_names".
        if (!runQuietly(format, {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-f"), image})
            || !runQuietly(mount, {QStringLiteral("-o"),
                                   QStringLiteral("ignore_case")
                                       + (moreOptions.isEmpty() ? QString() : QLatin1Char(',') + moreOptions),
                                   image, folder})) {
            whyNot_ = QStringLiteral("the image could not be made or mounted");
            return;
        }
        mounted_ = true;
    }
    ~CaseIgnoringMount()
    {
        // This body runs before the members are destroyed, so the image is unmounted before
        // images_ deletes it.
        if (mounted_)
            runQuietly(QStringLiteral("umount"), {folder_});
    }
    CaseIgnoringMount(const CaseIgnoringMount&) = delete;
    CaseIgnoringMount& operator=(const CaseIgnoringMount&) = delete;

    const QString& whyNot() const { return whyNot_; }

private:
    static bool runQuietly(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.setStandardErrorFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(program, arguments);
        // A tool that cannot start, crashes, exits with another code than 0 or takes over 60
        // seconds counts as failed.
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
               && process.exitCode() == 0;
    }
    static QString program(const char* name)
    {
        // Given a list of folders, findExecutable searches these instead of PATH, which often
        // lacks the sbin folders; the result is empty when none holds the tool.
        return QStandardPaths::findExecutable(
            QString::fromLatin1(name),
            {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    }

    QString folder_;
    QTemporaryDir images_;
    QString whyNot_;
    bool mounted_ = false;
};

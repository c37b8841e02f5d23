#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// For the suites that install, package and validate what the build made.

struct ToolRun {
    int exitCode = -1; // -1 when the tool is missing, did not finish or crashed
    QString output;    // standard output and error together
};

// Runs a tool found on PATH and waits for it (two minutes at most).
ToolRun runTool(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// A value of the build folder's CMakeCache.txt, empty when it is not there.
QString cmakeCacheValue(const QString& binaryDir, const QString& name);

// Lines of an appstreamcli report that are errors, warnings or pedantic hints. Infos are
// left out: AppStream 0.16 reports the <developer> tag of AppStream 1.0 as one.
QStringList appstreamProblems(const QString& report);

// Every install from a build folder rewrites its install_manifest.txt. The README's
// uninstall step reads the user's own one, so a test that installs puts it back.
class InstallManifestKeeper {
public:
    explicit InstallManifestKeeper(const QString& binaryDir);
    ~InstallManifestKeeper();
    InstallManifestKeeper(const InstallManifestKeeper&) = delete;
    InstallManifestKeeper& operator=(const InstallManifestKeeper&) = delete;

private:
    QString path_;
    bool existed_ = false;
    QByteArray contents_;
};

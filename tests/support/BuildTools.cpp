/*
 * Helpers that run outside tools and read what a build left behind. runTool folds a missing
 * program, a timeout and a crash into the same exitCode of -1, with the output text telling them
 * apart where it can. The readers work on text alone, and the manifest keeper brackets an install:
 * it must be built before the install runs and destroyed after it.
 */
#include "tests/support/BuildTools.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

ToolRun runTool(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    ToolRun result;
    const QString found = QStandardPaths::findExecutable(program);
    // Checked before starting, so that a missing package is named in the output. The early returns
    // here and below leave exitCode at its initial -1.
    if (found.isEmpty()) {
        result.output = program + QStringLiteral(" is not installed (see scripts/packages.txt)");
        return result;
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(found, arguments);
    if (!process.waitForFinished(120000)) {
        // The wait after the kill lets the process end before its QProcess is destroyed, and
        // readAll then still returns what it printed up to that point.
        process.kill();
        process.waitForFinished();
        result.output = program + QStringLiteral(" did not finish: ") + QString::fromUtf8(process.readAll());
        return result;
    }
    // After a crash exitCode() has no meaning, so -1 stands in for it.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

QString cmakeCacheValue(const QString& binaryDir, const QString& name)
{
    QFile cache(binaryDir + QStringLiteral("/CMakeCache.txt"));
    if (!cache.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // NAME:TYPE=value
    const QRegularExpression entry(QStringLiteral("^") + QRegularExpression::escape(name)
                                   + QStringLiteral(":[A-Z]+=(.*)$"));
    while (!cache.atEnd()) {
        // readLine keeps the newline, and chopped(1) takes it off. With the name CMAKE_BUILD_TYPE,
        // the line "CMAKE_BUILD_TYPE:STRING=Debug" gives "Debug".
        const QString line = QString::fromUtf8(cache.readLine()).chopped(1);
        const QRegularExpressionMatch match = entry.match(line);
        if (match.hasMatch())
            return match.captured(1);
    }
    return {};
}

QStringList appstreamProblems(const QString& report)
{
    // Matches on the letter that opens a line, after optional blanks: "W: x" is kept, "I: x" is
    // not.
    static const QRegularExpression problem(QStringLiteral("^\\s*[EWP]: "));
    QStringList problems;
    for (const QString& line : report.split(QLatin1Char('\n')))
        if (problem.match(line).hasMatch())
            problems << line.trimmed();
    return problems;
}

// Remembers whether the manifest existed apart from its bytes, because an empty manifest and an
// absent one are restored differently.
InstallManifestKeeper::InstallManifestKeeper(const QString& binaryDir)
    : path_(binaryDir + QStringLiteral("/install_manifest.txt"))
{
    QFile manifest(path_);
    existed_ = manifest.open(QIODevice::ReadOnly);
    if (existed_)
        contents_ = manifest.readAll();
}

InstallManifestKeeper::~InstallManifestKeeper()
{
    // There was no manifest to begin with, so putting things back means deleting the one an
    // install may have made.
    if (!existed_) {
        QFile::remove(path_);
        return;
    }
    QFile manifest(path_);
    if (manifest.open(QIODevice::WriteOnly | QIODevice::Truncate))
        manifest.write(contents_);
}

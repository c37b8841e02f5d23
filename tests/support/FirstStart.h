#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The program started for the first time by a user of its own: a home folder with no store
// yet (and the pictures folder its user-dirs.dirs names, when one is asked for), run
// offscreen. As root, or as "nobody" (setpriv; the home is then that user's).
class FirstStart {
public:
    enum class User { Root, Nobody };
    explicit FirstStart(User user);

    QString home() const { return home_.path(); }
    // Names `folder` (below the home) as the user's pictures folder and makes it.
    void setPicturesFolder(const QString& folder) const;
    // Makes a folder below the home, owned by the user.
    QString makeFolder(const QString& name) const;

    // Starts `command` (the program, or a command that ends by running it), waits until the
    // first start has stored its working folder, ends the program and returns that folder;
    // on failure an empty text, with what went wrong in `failure`.
    QString storedFolder(const QStringList& command);
    QString failure;

    // What `command` must be prefixed with to run as the user.
    QStringList asUser() const;
    // The command that runs `program` (a path in /usr/bin) as the user, in a mount namespace
    // of its own where `folder` is bound over /usr/bin (so root only).
    QStringList inUsrBin(const QString& folder, const QString& program);

private:
    void handOver(const QString& path) const;

    User user_;
    QTemporaryDir home_;
    QTemporaryDir tools_; // setpriv, which a bound /usr/bin no longer holds
};

#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMetaType>
#include <QTemporaryDir>
#include <optional>
#include <utility>

// While it lives, the desktop offers no working program to open a folder or a page: the
// search path holds only a folder of this one's, with nothing in it or with an xdg-open that
// cannot start, and nothing names a browser or a desktop. What Qt then does is what it does
// on a system without xdg-utils. (The offscreen platform opens nothing at all, and says so;
// on a window system this is what makes the opening fail.)
class BrokenDesktopOpener {
public:
    enum class Kind { NoneOnThePath, CannotStart };

    explicit BrokenDesktopOpener(Kind kind)
    {
        for (const char* name : {"PATH", "BROWSER", "DEFAULT_BROWSER", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                                 "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"}) {
            saved_.append({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
            qunsetenv(name);
        }
        qputenv("PATH", QFile::encodeName(folder_.path()));
        if (kind == Kind::CannotStart) {
            QFile opener(folder_.filePath(QStringLiteral("xdg-open")));
            ok_ = opener.open(QIODevice::WriteOnly) && opener.write("#!/nonexistent/interpreter\n") > 0
                  && opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    ~BrokenDesktopOpener()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }
    BrokenDesktopOpener(const BrokenDesktopOpener&) = delete;
    BrokenDesktopOpener& operator=(const BrokenDesktopOpener&) = delete;
    bool ready() const { return ok_ && folder_.isValid(); }

private:
    QTemporaryDir folder_;
    QList<std::pair<const char*, std::optional<QByteArray>>> saved_;
    bool ok_ = true;
};

Q_DECLARE_METATYPE(BrokenDesktopOpener::Kind)

#include "app/Unit1.h"

#include "BuildInfo.h"
#include "platform/EventLoopPollThrottle.h"
#include "platform/FreedMemory.h"
#include "platform/WaylandTitleBars.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// Where no display can be reached, Qt says so in several lines that end in advice to
// reinstall, and aborts with a core dump. While the application object is being made, its
// messages are held back: should it fail, the user reads one line and the program ends with
// status 1; once it stands, the held messages go out as they would have.
class HeldStartupMessages {
public:
    HeldStartupMessages() { previous_ = qInstallMessageHandler(&HeldStartupMessages::hold); }
    ~HeldStartupMessages()
    {
        qInstallMessageHandler(previous_);
        const std::lock_guard guard(lock_);
        if (!previous_)
            return;
        for (const Held& message : held_) {
            const QMessageLogContext context(message.file.constData(), message.line, message.function.constData(),
                                             message.category.constData());
            previous_(message.type, context, message.text);
        }
        held_.clear();
    }
    HeldStartupMessages(const HeldStartupMessages&) = delete;
    HeldStartupMessages& operator=(const HeldStartupMessages&) = delete;

private:
    struct Held {
        QtMsgType type;
        QByteArray file, function, category;
        int line;
        QString text;
    };

    static void hold(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type == QtFatalMsg) {
            std::fputs("Varnex: no display could be opened\n", stderr);
            std::fflush(stderr);
            std::_Exit(1);
        }
        const std::lock_guard guard(lock_);
        held_.push_back({type, context.file, context.function, context.category, context.line, text});
    }

    static inline QtMessageHandler previous_ = nullptr;
    static inline std::mutex lock_;
    static inline std::vector<Held> held_;
};

} // namespace

int main(int argc, char* argv[])
{
    // The program takes no command line, and Qt's own options (-style, -reverse,
    // -qwindowtitle, …) must not alter the designed window: Qt sees only the program's name
    // (and the platform that gives the window its whole title).
    // The platform stays selectable through Qt's environment variables.
    static char fallbackName[] = "Varnex";
    char* qtArguments[] = {argc > 0 && argv[0] ? argv[0] : fallbackName, nullptr, nullptr, nullptr};
    int qtArgumentCount = 1;

    // Given as Qt's own option rather than through the environment, so that programs started
    // from here (the browser, the file manager) make their own choice.
    static char platformOption[] = "-platform";
    QByteArray platform = platformForAWholeTitle();
    if (!platform.isEmpty()) {
        qtArguments[qtArgumentCount++] = platformOption;
        qtArguments[qtArgumentCount++] = platform.data();
        qtArguments[qtArgumentCount] = nullptr;
    }

    returnLargeBlocksWhenFreed();
    std::optional<HeldStartupMessages> startup(std::in_place);
    QApplication application(qtArgumentCount, qtArguments);
    startup.reset();
    // Every listing and run yields once per entry: the yield must stay cheap.
    const EventLoopPollThrottle pollThrottle;

    // The task-bar text. No display name is set: Qt would append it to every caption.
    QApplication::setApplicationName(QStringLiteral("Varnex"));
    QApplication::setApplicationVersion(QString::fromLatin1(BuildInfo::version));
    QApplication::setOrganizationName(QStringLiteral("Corvale"));
    QApplication::setDesktopFileName(QString::fromLatin1(BuildInfo::appId));

    TForm1 Form1(nullptr, nullptr, TForm1::StartupListing::OnceShown);
    Form1.show();
    return QApplication::exec();
}

// A Qt Widgets window under Wine: it must open with the windows platform plugin, be shown,
// take a click, and carry a Cyrillic title all the way to the Win32 window (the wide calls).
#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <windows.h>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("windows")) {
        std::fprintf(stderr, "platform plugin is %s, not windows\n", qPrintable(QGuiApplication::platformName()));
        return 1;
    }
    const QString title = QStringLiteral(u"Переименование Varnex");
    QWidget window;
    window.setWindowTitle(title);
    QVBoxLayout layout(&window);
    QPushButton button(QStringLiteral("Rename"));
    layout.addWidget(&button);
    bool clicked = false;
    QObject::connect(&button, &QPushButton::clicked, &window, [&clicked] { clicked = true; });
    window.show();

    int result = 1;
    QTimer::singleShot(500, &window, [&] {
        button.click();
        wchar_t shown[64] = {};
        GetWindowTextW(reinterpret_cast<HWND>(window.winId()), shown, 64);
        const QString nativeTitle = QString::fromWCharArray(shown);
        if (!window.isVisible())
            std::fprintf(stderr, "the window is not visible\n");
        else if (!clicked)
            std::fprintf(stderr, "the click did not arrive\n");
        else if (nativeTitle != title)
            std::fprintf(stderr, "the native title reads %s\n", nativeTitle.toUtf8().constData());
        else
            result = 0;
        QApplication::quit();
    });
    QApplication::exec();
    std::printf("smoke_window: %s\n", result == 0 ? "passed" : "failed");
    return result;
}

#pragma once

#include <QWidget>
#include <memory>

class Dialogs;
class QCloseEvent;
namespace Ui { class TForm1; }

// The main window. Every rule of the program lives in one of its handlers below.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    // Runs CreateForm before returning. The window answers its message boxes and the folder
    // browser through `dialogs` (a Qt implementation when none is given).
    explicit TForm1(Dialogs* dialogs = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    qint32 Language = 0;   // 0 = English, 1 = Russian

    void CreateForm();
    void SelectDir();
    void RenFiles();
    void AboutButtonClick();
    void CloseButtonClick();
    void RusLanguage();
    void EngLanguage();
    void SeparatorClick();
    void ExtChange();
    void InfoListMouseMove(int X, int Y);
    void SaveSettings();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CloseForm(QCloseEvent* event);
    void applyDesignedLook();
    void connectHandlers();
    void setLanguageTexts();   // from Language
    void setSeparatorChecked(bool checked);
    template <typename Handler> void guarded(Handler&& handler);
    void yieldToEventLoop();
    void writeCountLine(qint64 count);
    void warn(const QString& english, const QString& russian);
    QString pick(const QString& english, const QString& russian) const;

    std::unique_ptr<Ui::TForm1> ui;
    std::unique_ptr<Dialogs> ownDialogs;
    Dialogs& dialogs;
    quint64 listGeneration = 0;  // bumped whenever InfoList is cleared for new content
    bool countLineOwed = false;  // a listing began and has not yet written its count line
    bool centred = false;
};

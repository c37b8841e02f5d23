#pragma once

#include "app/texts/InterfaceLanguage.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <memory>

class Dialogs;
class QLabel;
class QTimer;
namespace Ui {
class TForm2;
}

// The about box: created for one opening, shown modally, released after.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    // `language` is the main window's Language; the box centres itself over `centreOver`
    // without being owned by it.
    TForm2(InterfaceLanguage language, QWidget* centreOver);
    // As above, with the photograph read from `picturePath` instead of the built-in one.
    TForm2(InterfaceLanguage language, QWidget* centreOver, const QString& picturePath);
    ~TForm2() override;
    // Where the box's message boxes go (the main window's); real ones when none is given.
    void setDialogs(Dialogs* dialogs) { dialogs_ = dialogs; }

    void ActivateForm();
    void MoveText();
    void ChangeColor1();
    void ChangeColor2();
    void HomePage();
    void CloseForm();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyDesignedLook();
    void followPalette();
    void prepareReaderTree();
    void setAccessibleTexts(); // from the language
    void connectHandlers();
    void showPicture(const QString& path);

    std::unique_ptr<Ui::TForm2> ui;
    QTimer* Timer1;
    InterfaceLanguage language_;
    Dialogs* dialogs_ = nullptr;
    QPointer<QWidget> centreOver_;
    bool centred_ = false;
};

// The maker's home page, which the link opens.
QString homePageAddress();

// The instance shown at the moment, if any.
extern TForm2* Form2;

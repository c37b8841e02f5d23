#pragma once

#include <QDialog>

// The about box: created for one opening, shown modally, released after.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    // `language` is the main window's Language; the box centres itself over `centreOver`
    // without being owned by it.
    TForm2(qint32 language, QWidget* centreOver);
    ~TForm2() override;

private:
    qint32 language_;
};

// The instance shown at the moment, if any.
extern TForm2* Form2;

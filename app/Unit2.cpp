#include "Unit2.h"

TForm2* Form2 = nullptr;

TForm2::TForm2(qint32 language, QWidget*) : language_(language) {}

TForm2::~TForm2() = default;

#pragma once

#include <QByteArrayView>
#include <string>

// A key whose plain comparison orders names as people read numbers in them: IMG_2 before
// IMG_10, "Отпуск 2" before "Отпуск 10". Text is compared as the folder order compares it
// (UTF-16 units upcased one by one); a run of ASCII digits compares by its value, however
// long, its leading zeros left out, so two names that differ only there compare equal and
// keep the folder's order between them.
std::u16string naturalOrderKey(QByteArrayView name);

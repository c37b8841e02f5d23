// What a screen reader says about each control of the main window, in the current language.
// The picture buttons are named by their hints and the edits by their labels; the
// descriptions tell the keys that do the same as a click.

#include "Unit1.h"

#include "KeyboardShortcuts.h"
#include "ui_Unit1.h"

namespace {

struct Spoken {
    const char* english;
    const char* russian;
};

} // namespace

void TForm1::setAccessibleTexts()
{
    using KeyboardShortcuts::shown;
    const auto spoken = [this](Spoken text) {
        return pick(QString::fromUtf8(text.english), QString::fromUtf8(text.russian));
    };
    const auto say = [spoken](QWidget* control, const QString& name, Spoken description,
                              const QString& keys = QString()) {
        control->setAccessibleName(name);
        QString told = spoken(description);
        if (!keys.isEmpty())
            told += QStringLiteral(" (") + keys + QLatin1Char(')');
        control->setAccessibleDescription(told);
    };

    say(ui->FolderButton, ui->FolderButton->toolTip(), {"Opens the folder browser", "Открывает выбор каталога"},
        shown(KeyboardShortcuts::chooseFolder()));
    say(ui->RenameButton, ui->RenameButton->toolTip(),
        {"Renames the listed files into a numbered series", "Переименовывает найденные файлы в нумерованный ряд"},
        shown(KeyboardShortcuts::renameFiles()));
    say(ui->AboutButton, ui->AboutButton->toolTip(),
        {"Shows the program's name, version and home page",
         "Показывает название, версию и домашнюю страницу программы"},
        shown(KeyboardShortcuts::about()));
    const QString close = shown(KeyboardShortcuts::close());
    const QString cancel = shown(KeyboardShortcuts::cancelRename());
    ui->CloseButton->setAccessibleName(ui->CloseButton->toolTip());
    ui->CloseButton->setAccessibleDescription(
        pick(QStringLiteral("Cancels a running rename (%1 or %2), otherwise closes the program (%2)"),
             QStringLiteral("Прерывает идущее переименование (%1 или %2), иначе закрывает программу (%2)"))
            .arg(cancel, close));
    say(ui->RusPanel, spoken({"Russian", "Русский"}),
        {"Switches the interface to Russian", "Переключает интерфейс на русский язык"},
        shown(KeyboardShortcuts::russian()));
    say(ui->EngPanel, spoken({"English", "Английский"}),
        {"Switches the interface to English", "Переключает интерфейс на английский язык"},
        shown(KeyboardShortcuts::english()));
    say(ui->Edit1, spoken({"Working folder", "Рабочий каталог"}),
        {"Chosen with the folder button", "Выбирается кнопкой выбора каталога"},
        shown(KeyboardShortcuts::chooseFolder()));
    say(ui->Edit2, ui->Label1->text(), {"The common part of the new file names", "Общая часть новых имён файлов"});
    say(ui->Edit3, spoken({"Separator character", "Символ-разделитель"}),
        {"Stands between the name and the number", "Стоит между именем и номером"});
    say(ui->ExtBox, ui->Label2->text(),
        {"The extension of the files to list and rename", "Расширение файлов для поиска и переименования"});
    say(ui->SeparatorCheck, ui->SeparatorCheck->text(),
        {"Puts the separator character between the name and the number",
         "Ставит символ-разделитель между именем и номером"});
    say(ui->Edit4, spoken({"Count of files found", "Число найденных файлов"}),
        {"How many files the list holds", "Сколько файлов в списке"});
    ui->InfoList->setAccessibleName(spoken({"Files and rename log", "Файлы и журнал переименования"}));
    ui->InfoList->setAccessibleDescription(
        pick(QStringLiteral("The arrow keys, Home, End and the page keys move through the lines; %1 previews the "
                            "rename, %2 renumbers the files without gaps, %3 previews that"),
             QStringLiteral("Стрелки, Home, End и клавиши страниц перемещают по строкам; %1 показывает, что сделает "
                            "переименование, %2 перенумеровывает файлы без пропусков, %3 показывает, что сделает "
                            "перенумерация"))
            .arg(shown(KeyboardShortcuts::previewRename()), shown(KeyboardShortcuts::renumberFiles()),
                 shown(KeyboardShortcuts::previewRenumbering())));
}

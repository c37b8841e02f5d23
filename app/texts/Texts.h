/*
 * Holds the interface's texts as compile-time constants, each a pair of UTF-8 literals, and turns
 * one into a QString in the language asked for. A caller names a constant and a language;
 * PerLanguage picks the form by the language's number, the plain localized decodes it, and the
 * template then fills the numbered markers. A text with a form too few or too many stops the
 * build. The markers are kept in step by hand: both forms must give %1, %2 and so on the same
 * meaning, since a caller passes one list of arguments whatever the language.
 */
#pragma once

#include "app/texts/InterfaceLanguage.h"

#include <QString>

// A text the program writes, with its form in each language: English first, always.
using Text = PerLanguage<const char*>;

// The form for `language`.
QString localized(InterfaceLanguage language, Text text);
// The same with "%1", "%2", ... filled by `args` (texts) in one pass, so that an argument
// holding "%1" itself (an extension as typed) stays as it is.
template <typename... Args> QString localized(InterfaceLanguage language, Text text, const Args&... args)
{
    // The inner call has no arguments to fill in, so it picks the plain overload and does not
    // recurse. Numbers should come as text, the way UndoSteps::summary passes QString::number: two
    // bare integers would select the QString::arg that takes a number and a field width, and only
    // %1 would be filled.
    return localized(language, text).arg(args...);
}

// Every text the handlers write in every language, in one place.
namespace Texts {

// Main window
inline constexpr Text ChooseFolderHint{"Choose folder", "Выбрать каталог"};
inline constexpr Text RenameHint{"Rename files", "Переименовать"};
inline constexpr Text AboutHint{"About", "О программе"};
// Kept apart from ClosePreviewButton and AboutClose: English says "Close" for all three, but the
// Russian here is "Выход" and there "Закрыть".
inline constexpr Text CloseHint{"Close", "Выход"};
inline constexpr Text CommonNameLabel{"General name for file group", "Общее имя группы файлов"};
inline constexpr Text MaskLabel{"Mask", "Шаблон"};
inline constexpr Text SeparatorLabel{"Separator", "Разделитель"};
inline constexpr Text CountLine{"%1 files found", "%1 файлов найдено"};
// Not to be merged with ChooseFolderHint, whose English is the same: the Russian forms differ,
// "Выберите папку" here and "Выбрать каталог" there.
inline constexpr Text FolderChooserTitle{"Choose folder", "Выберите папку"};
// A folder's name is bytes on Unix, and different bytes that are not valid UTF-8 can decode to the
// same replacement characters. Two folders may then look alike to a browser that works with
// decoded names, so the text sends the user another way.
inline constexpr Text FolderNameUndecodable{
    "The folder browser cannot tell this folder's name from another one's: drop the folder on the window instead!",
    "Окно выбора не отличает имя этой папки от имени другой: перетащите папку в окно программы!"};
// %1 stands for the one folder that was opened, not for those left out.
inline constexpr Text SeveralFoldersDropped{"The files come from several folders: only %1 is open.",
                                            "Файлы из нескольких каталогов: открыт только %1."};

// Rename and undo
inline constexpr Text Warning{"Warning", "Предупреждение"};
inline constexpr Text Confirmation{"Confirmation", "Подтверждение"};
inline constexpr Text FolderNotFound{"Folder not found!", "Каталог задан неверно!"};
inline constexpr Text SystemFolder{"System folder: its files are never renamed!",
                                   "Системный каталог: файлы в нём не переименовываются!"};
inline constexpr Text InvalidMask{"Invalid mask!", "Недопустимая маска файлов!"};
inline constexpr Text InvalidSeparator{"Invalid separator!", "Недопустимый разделитель в имени файла!"};
inline constexpr Text InvalidName{"Invalid name!", "Недопустимое имя группы файлов!"};
// What fills %1 has to be readable in itself, a character code for instance: the raw character
// would show as nothing, or would reorder the message around it.
inline constexpr Text InvalidNameCharacter{
    "Invalid name: it holds a character that cannot be seen or that moves text (%1)!",
    "Недопустимое имя группы файлов: в нём невидимый или управляющий символ (%1)!"};
// The limit counts bytes, not characters. A Cyrillic letter takes two bytes in UTF-8, so 128 of
// them make 256 bytes and are already too long, while 128 Latin letters fit.
inline constexpr Text NewNamesTooLong{"Invalid name: the new names would be longer than 255 bytes!",
                                      "Недопустимое имя группы файлов: новые имена длиннее 255 байт!"};
// The hyphen belongs to the text, so %1 is the bare extension: "jpg" gives "jpg-file(s) in
// selected folder not found!".
inline constexpr Text NoMatchingFiles{"%1-file(s) in selected folder not found!",
                                      "%1-файлы в выбранном каталоге не найдены!"};
inline constexpr Text ConfirmRename{"Are you want to rename all %1-files?", "Переименовать все %1-файлы?"};
// %1 is a number of files here, not the extension it is in ConfirmRename and ConfirmRenumber.
inline constexpr Text ConfirmUndo{"Undo the renaming of %1 file(s)?", "Отменить переименование %1 файла(ов)?"};
inline constexpr Text ConfirmRenumber{"Renumber all %1-files without gaps?",
                                      "Перенумеровать все %1-файлы без пропусков?"};
// An undo whose record, kept in the state folder, fails its check when the undo reads it.
inline constexpr Text UndoRecordUntrusted{
    "The record of the last rename cannot be trusted: nothing is undone.",
    "Записи последнего переименования нельзя доверять: ничего не отменяется."};
// UndoSteps::summary uses this too, with the names put back as %1: 5 restored and 2 skipped read
// "5 file(s) were renamed, 2 skipped." A wording that fits only a forward rename would be wrong
// after an undo.
inline constexpr Text RenameSummary{"%1 file(s) were renamed, %2 skipped.",
                                    "%1 файла(ов) переименовано, %2 пропущено."};
// A renumbering's entry already under its final name, and the summary that counts them.
inline constexpr Text InPlace{"%1...%2 - In place", "%1...%2 - На месте"};
// %1 and %2 mean what they do in RenameSummary; the count in place is added as %3.
inline constexpr Text RenumberSummaryInPlace{"%1 file(s) were renamed, %2 skipped, %3 in place.",
                                             "%1 файла(ов) переименовано, %2 пропущено, %3 на месте."};
inline constexpr Text WaitingForTheFolder{"Waiting for another run on this folder...",
                                          "Ожидание другого запуска в папке..."};
// What a run finished of an interrupted one, before its entries' lines.
inline constexpr Text InterruptedStepCompleted{"%1...%2 - Completed (interrupted before)",
                                               "%1...%2 - Завершено (было прервано)"};
// The opposite end to InterruptedStepCompleted: the interrupted step was taken back, not carried
// through.
inline constexpr Text InterruptedStepPutBack{"%1...%2 - Restored (interrupted before)",
                                             "%1...%2 - Восстановлено (было прервано)"};
inline constexpr Text InterruptedStepPlaceholderRemoved{"%1 - Removed: placeholder of an interrupted rename",
                                                        "%1 - Удалено: заготовка прерванного переименования"};
inline constexpr Text InterruptedStepLeftUnderTemporaryName{"%1...%2 - Left under a temporary name",
                                                            "%1...%2 - Оставлено под временным именем"};
inline constexpr Text InterruptedStepBroughtOut{"%1...%2 - Brought out under a free name (interrupted before)",
                                                "%1...%2 - Возвращено под свободным именем (было прервано)"};
// %2 stands twice in both forms. QString::arg fills every occurrence of a marker, so the caller
// still passes two names, and the second one appears in both places.
inline constexpr Text InterruptedStepLeftWithoutProof{
    "%1...%2 - Left as it is: nothing proves %2 is the placeholder of an interrupted rename",
    "%1...%2 - Оставлено как есть: ничто не доказывает, что %2 — заготовка прерванного переименования"};
// A run whose renames take two steps on this folder, where their record cannot be kept.
inline constexpr Text TwoStepsNotRecorded{
    "Nothing more is renamed in %1: its file system renames in two steps, and they cannot be recorded (%2)",
    "Больше ничего не переименовывается в %1: её файловая система переименовывает в два шага, а их "
    "невозможно записать (%2)"};
// A photo with companions, whose group cannot be recorded before it moves.
inline constexpr Text GroupsNotRecorded{
    "Photos with companions are not renamed in %1: their groups cannot be recorded (%2)",
    "Фото с сопутствующими файлами в %1 не переименовываются: их группы невозможно записать (%2)"};
// A clause without a full stop, in the shape that fits the brackets around %2 in
// TwoStepsNotRecorded and GroupsNotRecorded. Both conditions are named because either variable
// alone, set properly, is enough to place a state folder.
inline constexpr Text NoStateFolder{"HOME is not set and XDG_STATE_HOME is not an absolute path",
                                    "HOME не задан, а XDG_STATE_HOME — не абсолютный путь"};
inline constexpr Text AnotherUsersStepsMayBeHere{
    "An interrupted run of another user (%1) may have left files of this folder in flight: they are left alone",
    "Прерванный запуск другого пользователя (%1) мог оставить файлы этой папки незавершёнными: они не затрагиваются"};
inline constexpr Text AnotherUsersRecord{"another user's interrupted run is recorded where only they can read it",
                                         "запись прерванного запуска другого пользователя доступна только ему"};
// Like AnotherUsersRecord, a clause in lower case without a full stop, to be read inside a longer
// message; a full sentence would break the one around it.
inline constexpr Text FolderNotLocked{"the folder could not be locked against other runs",
                                      "папку не удалось защитить от других запусков"};

// The settings file, where it is the cause of a store error or was replaced
inline constexpr Text StoreFileEmpty{"The settings file %1 is empty.", "Файл настроек %1 пуст."};
inline constexpr Text StoreFileNotParsed{"The settings file %1 is not in the format the program reads.",
                                         "Файл настроек %1 записан не в том формате, который читает программа."};
inline constexpr Text StoreFileUnreadable{"The settings file %1 cannot be read.",
                                          "Файл настроек %1 не удаётся прочитать."};
inline constexpr Text StoreFileReadOnly{"The settings file %1 may be read but not written.",
                                        "Файл настроек %1 можно читать, но нельзя изменять."};
inline constexpr Text StoreFileBusy{"The settings file %1 is held by another instance of the program.",
                                    "Файл настроек %1 занят другим экземпляром программы."};
// Says less than StoreFileReadOnly, which also tells that the file can still be read.
inline constexpr Text StoreFileUnwritable{"The settings file %1 cannot be written.",
                                          "Файл настроек %1 не удаётся записать."};
// %1 is a whole sentence here, not a path: one of the causes above, already filled, with its full
// stop. For StoreFileEmpty the result begins "The settings file a.conf is empty. The settings were
// written to it afresh", where "it" leans on the file just named. %2 is the path of the kept copy.
// As the markers are filled in one pass, a path within %1 that holds "%2" is left alone.
inline constexpr Text StoreFileReplaced{"%1 The settings were written to it afresh; what it held is kept in %2.",
                                        "%1 Настройки записаны в него заново; прежнее содержимое сохранено в %2."};

// Preview
inline constexpr Text WillRename{"%1...%2 - will rename", "%1...%2 - будет переименован"};
inline constexpr Text WillSkip{"%1...%2 - will skip", "%1...%2 - будет пропущен"};
// For a file whose outcome the preview cannot settle beforehand; WillRename and WillSkip are the
// definite answers.
inline constexpr Text MaySkip{"%1...%2 - may skip", "%1...%2 - может быть пропущен"};
inline constexpr Text PreviewSummary{"Preview: %1 file(s) will be renamed, %2 skipped.",
                                     "Предпросмотр: %1 файла(ов) будет переименовано, %2 пропущено."};

// The preview window
inline constexpr Text PreviewWindowTitle{"Preview", "Предпросмотр"};
inline constexpr Text OldNameColumn{"Old name", "Старое имя"};
inline constexpr Text NewNameColumn{"New name", "Новое имя"};
inline constexpr Text ResultColumn{"Result", "Результат"};
// The ending of WillRename on its own, without the names. This result and the two after it repeat
// the endings of WillRename, WillSkip and MaySkip in both languages, so a change of wording
// belongs in both places.
inline constexpr Text WillRenameResult{"will rename", "будет переименован"};
inline constexpr Text WillSkipResult{"will skip", "будет пропущен"};
inline constexpr Text MaySkipResult{"may skip", "может быть пропущен"};
// Begins with a small letter like the other preview results, where InPlace has a capital.
inline constexpr Text InPlaceResult{"in place", "на месте"};
inline constexpr Text PreviewSummaryMaySkip{"Preview: %1 file(s) will be renamed, %2 skipped, %3 may be skipped.",
                                            "Предпросмотр: %1 файла(ов) будет переименовано, %2 пропущено, %3 может "
                                            "быть пропущено."};
// %3 counts the files in place here, but those that may be skipped in PreviewSummaryMaySkip. The
// two texts take the same number of arguments, so a mix-up would build and show the count under
// the wrong words.
inline constexpr Text PreviewSummaryInPlace{"Preview: %1 file(s) will be renamed, %2 skipped, %3 in place.",
                                            "Предпросмотр: %1 файла(ов) будет переименовано, %2 пропущено, %3 на "
                                            "месте."};
// With both extra counts, the uncertain ones come first as %3 and those in place move to %4: 7, 2,
// 1 and 3 read "7 file(s) will be renamed, 2 skipped, 1 may be skipped, 3 in place."
inline constexpr Text PreviewSummaryMaySkipInPlace{
    "Preview: %1 file(s) will be renamed, %2 skipped, %3 may be skipped, %4 in place.",
    "Предпросмотр: %1 файла(ов) будет переименовано, %2 пропущено, %3 может быть пропущено, %4 на месте."};
inline constexpr Text PreviewUpdating{"Updating the preview...", "Предпросмотр обновляется..."};
inline constexpr Text OnlySkippedFilter{"Only skipped", "Только пропущенные"};
inline constexpr Text RunRenameButton{"Rename", "Переименовать"};
inline constexpr Text RunRenumberButton{"Renumber", "Перенумеровать"};
inline constexpr Text ClosePreviewButton{"Close", "Закрыть"};

// The list's context menu
inline constexpr Text CopyLine{"Copy line", "Копировать строку"};
inline constexpr Text CopyAll{"Copy all", "Копировать всё"};
inline constexpr Text PreviewRename{"Preview rename", "Предпросмотр переименования"};
inline constexpr Text PreviewRenumbering{"Preview renumbering", "Предпросмотр перенумерации"};
inline constexpr Text RenumberWithoutGaps{"Renumber without gaps", "Перенумеровать без пропусков"};
inline constexpr Text UndoLastRename{"Undo last rename", "Отменить последнее переименование"};
inline constexpr Text OpenFolder{"Open folder", "Открыть папку"};
inline constexpr Text NothingOpensTheFolder{"No program could open the folder %1.",
                                            "Ни одна программа не смогла открыть папку %1."};
inline constexpr Text NothingOpensTheLink{"No program could open the page %1.",
                                          "Ни одна программа не смогла открыть страницу %1."};
// The heading that the three orders below complete, which is why they begin with a small letter.
inline constexpr Text NumberInOrderOf{"Number in order of", "Нумеровать по порядку"};
inline constexpr Text OrderOfFolder{"folder order", "как в папке"};
inline constexpr Text OrderOfDateTaken{"date taken", "дата съёмки"};
// By value, 2 comes before 10, so IMG2 stands before IMG10; comparing character by character would
// put IMG10 first.
inline constexpr Text OrderOfNameNumbers{"name, numbers by value", "имя, числа по значению"};
inline constexpr Text NumberCompanions{"Number companions with their photo",
                                       "Нумеровать сопутствующие файлы вместе с фото"};

// What a screen reader says about the main window's controls
inline constexpr Text FolderButtonTold{"Opens the folder browser", "Открывает выбор каталога"};
inline constexpr Text RenameButtonTold{"Renames the listed files into a numbered series",
                                       "Переименовывает найденные файлы в нумерованный ряд"};
inline constexpr Text AboutButtonTold{"Shows the program's name, version and home page",
                                      "Показывает название, версию и домашнюю страницу программы"};
// %1 and %2 are key names, and %2 is used twice. With A and B the English reads "(A or B),
// otherwise closes the program (B)": either key cancels a run, but only the second closes the
// program.
inline constexpr Text CloseButtonTold{"Cancels a running rename (%1 or %2), otherwise closes the program (%2)",
                                      "Прерывает идущее переименование (%1 или %2), иначе закрывает программу (%2)"};
// The language is named in the interface's current language, not in its own: an English interface
// says "Russian", a Russian one "Русский".
inline constexpr Text RusPanelName{"Russian", "Русский"};
inline constexpr Text RusPanelTold{"Switches the interface to Russian", "Переключает интерфейс на русский язык"};
inline constexpr Text EngPanelName{"English", "Английский"};
inline constexpr Text EngPanelTold{"Switches the interface to English", "Переключает интерфейс на английский язык"};
inline constexpr Text Edit1Name{"Working folder", "Рабочий каталог"};
inline constexpr Text Edit1Told{"Chosen with the folder button", "Выбирается кнопкой выбора каталога"};
inline constexpr Text Edit2Told{"The common part of the new file names", "Общая часть новых имён файлов"};
inline constexpr Text Edit3Name{"Separator character", "Символ-разделитель"};
inline constexpr Text Edit3Told{"Stands between the name and the number", "Стоит между именем и номером"};
inline constexpr Text ExtBoxTold{"The extension of the files to list and rename",
                                 "Расширение файлов для поиска и переименования"};
inline constexpr Text SeparatorCheckTold{"Puts the separator character between the name and the number",
                                         "Ставит символ-разделитель между именем и номером"};
inline constexpr Text Edit4Name{"Count of files found", "Число найденных файлов"};
inline constexpr Text Edit4Told{"How many files the list holds", "Сколько файлов в списке"};
inline constexpr Text InfoListName{"Files and rename log", "Файлы и журнал переименования"};
// The markers are key names, in the order preview, renumber, preview of the renumbering, undo.
// Neighbouring literals with no comma between them are joined by the compiler into one form, so
// each piece but the last carries the space before the next word. The single comma parts the
// languages; another one would make a third form and stop the build.
inline constexpr Text InfoListTold{
    "The arrow keys, Home, End and the page keys move through the lines; %1 previews the "
    "rename, %2 renumbers the files without gaps, %3 previews that, %4 undoes the last rename",
    "Стрелки, Home, End и клавиши страниц перемещают по строкам; %1 показывает, что "
    "сделает переименование, %2 перенумеровывает файлы без пропусков, %3 показывает, "
    "что сделает перенумерация, %4 отменяет последнее переименование"};

// About box
inline constexpr Text AboutTitle{" About", " О программе"};
inline constexpr Text AboutLine3{"    ", ""};
inline constexpr Text AboutLine4{"  Easy-to-use user interface", ""};
inline constexpr Text AboutLine5{"", ""};
inline constexpr Text AboutLine6{" ", ""};
inline constexpr Text AboutClose{"Close", "Закрыть"};

// What a screen reader says about the about box
inline constexpr Text AboutPanelName{"Program information", "Сведения о программе"};
// Describes the picture to someone who cannot see it, so it has to change along with the picture.
inline constexpr Text AboutPhotograph{"Photograph: a sunset over a lake", "Фотография: закат над озером"};
// The page's address comes from the caller as %1, so neither form needs editing when it changes.
inline constexpr Text AboutHomePageTold{"Opens %1 in the web browser", "Открывает %1 в браузере"};
// The key is written into both forms here, not passed as a marker as in CloseButtonTold, so a
// change of key has to be made in this text too.
inline constexpr Text AboutCloseTold{"Closes the about box (Enter)", "Закрывает окно «О программе» (Enter)"};

} // namespace Texts

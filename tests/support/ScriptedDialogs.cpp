/*
 * Stands in for the dialogs: each call is appended to `shown`, and questions take their answers
 * from two queues, oldest first. A test queues answers before it triggers the question, then
 * inspects `shown`.
 */
#include "tests/support/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QTest>

void ScriptedDialogs::warning(QWidget*, const QString& title, const QString& text)
{
    shown.append({Shown::Warning, title, text, {}});
}

bool ScriptedDialogs::confirm(QWidget*, const QString& title, const QString& text)
{
    // Recorded before the hook runs, so the hook can already find this question with last().
    shown.append({Shown::Confirmation, title, text, {}});
    if (whileConfirming)
        whileConfirming();
    // Looked at only after the hook, which may therefore still queue the answer to this very
    // question.
    if (confirmations_.empty())
        return true;
    const bool answer = confirmations_.front();
    confirmations_.pop_front();
    return answer;
}

void ScriptedDialogs::error(QWidget*, const QString& message)
{
    // Titled as the real display is: the window has no say in it.
    shown.append({Shown::Error, QCoreApplication::applicationName(), errorDisplayText(message), {}});
}

void ScriptedDialogs::errorWithDetail(QWidget*, const QString& message, const QString& detail)
{
    shown.append({Shown::Error, QCoreApplication::applicationName(), errorDisplayText(message), detail});
}

std::optional<QString> ScriptedDialogs::chooseFolder(QWidget*, const QString& title, const QString& initialFolder)
{
    shown.append({Shown::FolderChoice, title, initialFolder, {}});
    if (folders_.empty())
        return std::nullopt;
    // A queued nullopt is a scripted cancel and uses up its place, so the next choice gets the
    // next answer.
    const std::optional<QString> answer = std::move(folders_.front());
    folders_.pop_front();
    if (!answer)
        return std::nullopt;
    return *answer;
}

int ScriptedDialogs::count(Shown::Kind kind) const
{
    int n = 0;
    for (const Shown& item : shown)
        n += item.kind == kind ? 1 : 0;
    return n;
}

ScriptedDialogs::Shown ScriptedDialogs::last() const
{
    // qFail() records the failure but returns, and back() needs a non-empty list, so the caller
    // gets a placeholder to go on with.
    if (shown.isEmpty()) {
        QTest::qFail("no box or folder browser was shown", __FILE__, __LINE__);
        return Shown{Shown::Warning, QStringLiteral("(nothing shown)"), QStringLiteral("(nothing shown)"), {}};
    }
    return shown.back();
}

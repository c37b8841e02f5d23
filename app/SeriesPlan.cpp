/*
 * Simulates the one-pass rename with a counter for each series number instead of a set of names.
 * hold() counts the entries that already bear a series name; next() then decides one position
 * after another and moves the counts as the rename would. The result therefore depends on all
 * hold() calls coming first and on next() following the rename's order. heldNumber() is the link
 * between names and counters, for exact and case-ignoring folders alike.
 */
#include "app/SeriesPlan.h"

#include "platform/DirectoryListing.h"

namespace {

QString folded(const QString& text)
{
    return text.toCaseFolded();
}

} // namespace

bool keepsItsName(QByteArrayView oldName, QByteArrayView newName)
{
    return oldName == newName;
}

// The counters have one slot more than there are positions, so a number is its own index and slot
// 0 stays unused.
SeriesPlan::SeriesPlan(const QString& commonName, const QString& separator, const QString& ext,
                       const FolderNameRules& rules, std::size_t count)
    : commonName_(commonName),
      separator_(separator),
      ext_(ext),
      rules_(rules),
      exact_(commonName, separator, ext),
      foldedPrefix_(folded(commonName + separator)),
      foldedSuffix_(folded(QLatin1Char('.') + ext)),
      holders_(count + 1, 0)
{
}

std::optional<std::size_t> SeriesPlan::heldNumber(QByteArrayView name) const
{
    std::optional<int> number;
    if (rules_.comparison == NameComparison::Exact) {
        number = exact_.numberOf(name);
    } else {
        // A name that is not UTF-8 has no other case form the folder could match it by.
        const QString text = QString::fromUtf8(name);
        // Such a name is compared by its exact bytes, even in a folder that ignores case.
        if (fileSystemName(text) != name) {
            number = exact_.numberOf(name);
        } else {
            const QString key = folded(text);
            // The strict comparison leaves at least one character for the number, as
            // NumberedNames::numberOf does for exact names.
            if (key.size() > foldedPrefix_.size() + foldedSuffix_.size() && key.startsWith(foldedPrefix_)
                && key.endsWith(foldedSuffix_))
                number = formattedNumber(
                    QStringView(key)
                        .sliced(foldedPrefix_.size(), key.size() - foldedPrefix_.size() - foldedSuffix_.size())
                        .toLatin1());
        }
    }
    // A number above the count is the new name of no position, so it needs no counter: with two
    // entries, "a003.txt" is ignored.
    if (!number || static_cast<std::size_t>(*number) >= holders_.size())
        return std::nullopt;
    return static_cast<std::size_t>(*number);
}

void SeriesPlan::hold(QByteArrayView name)
{
    if (const std::optional<std::size_t> number = heldNumber(name))
        ++holders_[*number];
}

bool SeriesPlan::tooLong(const PlannedStep& step) const
{
    return step.newBytes.size() > rules_.longestNameBytes
           || (rules_.longestNameUnits > 0 && step.newName.size() > rules_.longestNameUnits);
}

PlannedStep SeriesPlan::next(QByteArrayView oldName)
{
    // The position advances even when the entry is skipped, so a skip leaves a gap in the numbers.
    const std::size_t number = ++position_;
    PlannedStep step;
    step.newName = numberedName(commonName_, separator_, static_cast<int>(number), ext_);
    step.newBytes = fileSystemName(step.newName);
    // With "a002.txt" and "a003.txt" held, number 1 is free, so the first entry moves and frees 2,
    // which the second then takes.
    const bool taken = number < holders_.size() && holders_[number] > 0;
    step.renames = !keepsItsName(oldName, step.newBytes) && !tooLong(step) && !taken;
    if (step.renames) {
        // The old name is freed only on a real rename; a skipped entry goes on blocking its
        // number. The test for a positive count keeps the unsigned counter from wrapping when the
        // name was not held.
        if (const std::optional<std::size_t> freed = heldNumber(oldName); freed && holders_[*freed] > 0)
            --holders_[*freed];
        if (number < holders_.size())
            ++holders_[number];
    }
    return step;
}

/*
 * Works out, without touching the folder, which name an entry gets at its position and whether the
 * rename can go ahead. Names present are first entered through hold(), which counts the holders of
 * each number; next() then takes the entries in order, decides by peek() and moves the counts as
 * the rename would. Two counts are kept apart: holders_ for numbers surely taken, and mayHolders_
 * for those that depend on how the folder ignores case or refuses names. MaskSeriesPlan runs one
 * such plan per extension over a shared sequence of positions.
 */
#include "app/runs/SeriesPlan.h"

#include "platform/DirectoryListing.h"

#include <algorithm>

namespace {

QString folded(const QString& text)
{
    return text.toCaseFolded();
}

// Whether every letter has one small and one capital form that map to each other and fold
// to the small one: what every way of ignoring case agrees on. Not so: a final sigma, a
// titlecase digraph, the dotless i, the long s, the Kelvin sign, and their like.
bool casesPairSimply(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            continue;
        if (c.category() == QChar::Letter_Titlecase)
            return false;
        const QChar lower = c.toLower();
        const QChar upper = c.toUpper();
        // A final sigma fails here: its capital is the ordinary capital sigma, whose small form is
        // the ordinary small sigma and not the final one.
        if (upper.toLower() != lower || lower.toUpper() != upper || c.toCaseFolded() != lower)
            return false;
    }
    return true;
}

} // namespace

// Compares bytes, so a name that differs only in case still counts as a change.
bool keepsItsName(QByteArrayView oldName, QByteArrayView newName)
{
    return oldName == newName;
}

// The count for a number is split: low_ rises to Saturated and stays there, and further holders go
// to beyond_. Two holders past the limit leave low_ at Saturated and beyond_ at 2.
void HolderCounts::add(std::size_t number)
{
    if (low_[number] < Saturated)
        ++low_[number];
    else
        ++beyond_[number];
}

// Takes from beyond_ first, so low_ drops below Saturated only when no surplus is left. The number
// must have a holder, or low_ would go below zero; next() checks any() before calling.
void HolderCounts::remove(std::size_t number)
{
    if (low_[number] == Saturated)
        if (const auto past = beyond_.find(number); past != beyond_.end()) {
            if (--past->second == 0)
                beyond_.erase(past);
            return;
        }
    --low_[number];
}

// The counts have count + 1 places so that positions 1 to count index them directly. mayHolders_
// stays empty where the rules settle everything, hence the size check before peek() reads it.
SeriesPlan::SeriesPlan(const QString& commonName, const QString& separator, const QString& ext,
                       const FolderNameRules& rules, std::size_t count)
    : commonName_(commonName),
      separator_(separator),
      ext_(ext),
      rules_(rules),
      exact_(commonName, separator, ext),
      foldedPrefix_(folded(commonName + separator)),
      foldedSuffix_(folded(QLatin1Char('.') + ext)),
      prefixPairsSimply_(rules.foldsAsUnicode || casesPairSimply(commonName + separator + ext)),
      holders_(count + 1),
      // Only where the folder's rules leave an outcome open.
      mayHolders_((rules.comparison == NameComparison::IgnoringCase && !rules.foldsAsUnicode)
                          || rules.refused != RefusedNames::None
                      ? count + 1
                      : 0)
{
}

// Tells which number of this series a name occupies under the folder's comparison, and whether
// that is certain. With prefix "Trip_" and extension "jpg", TRIP_007.JPG folds to 12 characters;
// less 5 for the prefix and 4 for the suffix, the 3 in the middle, "007", go to formattedNumber.
std::optional<SeriesPlan::Held> SeriesPlan::heldNumber(QByteArrayView name) const
{
    std::optional<int> number;
    bool surely = true;
    if (rules_.comparison == NameComparison::Exact) {
        number = exact_.numberOf(name);
    } else {
        // A name that is not UTF-8 has no other case form the folder could match it by.
        const QString text = QString::fromUtf8(name);
        if (fileSystemName(text) != name) {
            number = exact_.numberOf(name);
        } else {
            const QString key = folded(text);
            // The strict size comparison leaves at least one character between prefix and suffix
            // and keeps the two from overlapping.
            if (key.size() > foldedPrefix_.size() + foldedSuffix_.size() && key.startsWith(foldedPrefix_)
                && key.endsWith(foldedSuffix_))
                number = formattedNumber(
                    QStringView(key)
                        .sliced(foldedPrefix_.size(), key.size() - foldedPrefix_.size() - foldedSuffix_.size())
                        .toLatin1());
            // Matched only by ignoring case, through letters whose cases do not simply pair.
            if (number && !rules_.foldsAsUnicode && exact_.numberOf(name) != number
                && (!prefixPairsSimply_ || !casesPairSimply(text)))
                surely = false;
        }
    }
    // Numbers past the count are dropped, since no entry of the run is due to take them: with 12
    // entries, a name numbered 13 blocks nothing.
    if (!number || static_cast<std::size_t>(*number) >= holders_.size())
        return std::nullopt;
    return Held{static_cast<std::size_t>(*number), surely};
}

void SeriesPlan::hold(QByteArrayView name)
{
    if (const std::optional<Held> held = heldNumber(name))
        (held->surely ? holders_ : mayHolders_).add(held->number);
}

// Bytes and UTF-16 units are limited separately; a unit limit of zero means there is none.
bool SeriesPlan::tooLong(const PlannedStep& step) const
{
    return step.newBytes.size() > rules_.longestNameBytes
           || (rules_.longestNameUnits > 0 && step.newName.size() > rules_.longestNameUnits);
}

// Judges the entry for the next position without advancing or changing a count. The new name is
// filled in even when the entry is not to be renamed, so a caller must look at renames first.
PlannedStep SeriesPlan::peek(QByteArrayView oldName) const
{
    const std::size_t number = position_ + 1;
    PlannedStep step;
    step.newName = numberedName(commonName_, separator_, static_cast<int>(number), ext_);
    step.newBytes = fileSystemName(step.newName);
    const bool taken = number < holders_.size() && holders_.any(number);
    const bool mountPoint = std::find(rules_.mountPoints.begin(), rules_.mountPoints.end(), oldName)
                            != rules_.mountPoints.end();
    const NameRefusal refusal = nameRefusal(rules_, step.newBytes);
    step.renames = !keepsItsName(oldName, step.newBytes) && !tooLong(step) && !taken && !rules_.readOnly && !mountPoint
                   && refusal != NameRefusal::Refused;
    if (step.renames)
        step.mayFail = (number < mayHolders_.size() && mayHolders_.any(number)) || refusal == NameRefusal::MaybeRefused;
    return step;
}

PlannedStep SeriesPlan::next(QByteArrayView oldName)
{
    PlannedStep step = peek(oldName);
    // The position advances even for an entry that is skipped, so its number is not offered to the
    // one after it.
    const std::size_t number = ++position_;
    if (step.renames) {
        // A rename that may fail leaves the old name and the new one each perhaps held.
        if (const std::optional<Held> freed = heldNumber(oldName)) {
            HolderCounts& from = freed->surely ? holders_ : mayHolders_;
            // A sure holder whose rename may fail moves to mayHolders_; a doubtful holder is
            // removed only if the rename is certain, and otherwise stays doubtful. For a certain
            // rename from number 5 to position 2, 5 loses a holder and 2 gains one, which can free
            // 5 for a later entry.
            if (from.any(freed->number) && (freed->surely || !step.mayFail)) {
                from.remove(freed->number);
                if (step.mayFail)
                    mayHolders_.add(freed->number);
            }
        }
        if (number < holders_.size())
            (step.mayFail ? mayHolders_ : holders_).add(number);
    }
    return step;
}

MaskSeriesPlan::MaskSeriesPlan(const QString& commonName, const QString& separator, const QString& ext,
                               const FolderNameRules& rules, std::size_t count)
    : members_(ext)
{
    const QStringList members = members_.isList() ? members_.members() : QStringList{ext};
    for (const QString& member : members) {
        // A repeated extension gets no second plan, and extensions_ and plans_ grow together so
        // that one index serves both.
        if (std::find(extensions_.begin(), extensions_.end(), member) != extensions_.end())
            continue;
        extensions_.push_back(member);
        plans_.emplace_back(commonName, separator, member, rules, count);
    }
}

// Offered to each plan, as the extension is part of what a plan matches.
void MaskSeriesPlan::hold(QByteArrayView name)
{
    for (SeriesPlan& plan : plans_)
        plan.hold(name);
}

PlannedStep MaskSeriesPlan::peek(QByteArrayView oldName) const
{
    const auto own = std::find(extensions_.begin(), extensions_.end(), members_.of(oldName));
    // An entry whose extension is not among those listed is judged by the first plan, the same
    // fallback as in next().
    return plans_[own == extensions_.end() ? 0 : static_cast<std::size_t>(own - extensions_.begin())].peek(oldName);
}

void MaskSeriesPlan::pass()
{
    for (SeriesPlan& plan : plans_)
        plan.pass();
}

PlannedStep MaskSeriesPlan::next(QByteArrayView oldName)
{
    const QString member = members_.of(oldName);
    auto own = std::find(extensions_.begin(), extensions_.end(), member);
    if (own == extensions_.end())
        own = extensions_.begin();
    PlannedStep step;
    // One plan names the entry and the others pass, so numbering runs on across extensions: a.jpg,
    // b.png and c.jpg are due 1, 2 and 3, not 1, 1 and 2.
    for (std::size_t i = 0; i < plans_.size(); ++i) {
        if (extensions_.begin() + static_cast<std::ptrdiff_t>(i) == own)
            step = plans_[i].next(oldName);
        else
            plans_[i].pass();
    }
    return step;
}

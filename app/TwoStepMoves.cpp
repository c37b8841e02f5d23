#include "TwoStepMoves.h"

#include "DirectoryListing.h"
#include "NoReplaceRename.h"

#include <QHash>
#include <QRandomGenerator>

TwoStepMovePlan::TwoStepMovePlan(const std::vector<QByteArray>& from, const std::vector<QByteArray>& to,
                                 const NameFold& fold)
    : members_(from.size())
{
    const auto key = [&fold](const QByteArray& name) { return fold ? fold(name) : name; };
    QHash<QByteArray, std::size_t> memberNamed;
    memberNamed.reserve(static_cast<qsizetype>(from.size()));
    for (std::size_t j = 0; j < from.size(); ++j)
        memberNamed.insert(key(from[j]), j);

    for (std::size_t i = 0; i < from.size(); ++i) {
        if (from[i] == to[i]) {
            members_[i].kind = Kind::AtTarget;
            continue;
        }
        const auto holder = memberNamed.constFind(key(to[i]));
        if (holder == memberNamed.cend())
            continue;
        // A holder that comes earlier has moved on by i's turn; a later one makes room first.
        if (holder.value() == i)
            members_[i].kind = Kind::HeldBySelf;
        else if (holder.value() > i)
            members_[holder.value()].throughTemporary = true;
    }
    for (std::size_t i = 0; i < members_.size(); ++i) {
        if (members_[i].throughTemporary)
            temporaries_.push_back(i);
    }
}

std::vector<QByteArray> temporaryNames(const TwoStepMovePlan& plan, const QString& extension)
{
    std::vector<QByteArray> names(plan.size());
    for (bool clear = false; !clear;) {
        const QByteArray run = ".varnex-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + '-';
        clear = true;
        for (const std::size_t i : plan.temporaries()) {
            names[i] = run + QByteArray::number(static_cast<qulonglong>(i));
            clear = clear && !nameMatchesExtension(names[i], extension);
        }
    }
    return names;
}

bool NoReplaceFolder::rename(const QByteArray& from, const QByteArray& to)
{
    return renameNoReplace(fd_, from, to);
}

TwoStepMoves::TwoStepMoves(const TwoStepMovePlan& plan, const std::vector<QByteArray>& from,
                           const std::vector<QByteArray>& to, const std::vector<QByteArray>& temporaryNames,
                           MoveFolder& folder)
    : plan_(plan), from_(from), to_(to), temporary_(temporaryNames), folder_(folder), state_(plan.size(), At::Own)
{
}

const QByteArray& TwoStepMoves::current(std::size_t i) const
{
    switch (state_[i]) {
    case At::Temporary:
        return temporary_[i];
    case At::Target:
        return to_[i];
    case At::Own:
        break;
    }
    return from_[i];
}

bool TwoStepMoves::vacateNext()
{
    const std::vector<std::size_t>& members = plan_.temporaries();
    if (nextVacated_ >= members.size())
        return false;
    const std::size_t i = members[nextVacated_++];
    // Should it fail (the entry vanished, the name is taken), the member stays where it is
    // and the one whose target it holds is skipped at its turn.
    if (folder_.rename(from_[i], temporary_[i]))
        state_[i] = At::Temporary;
    return true;
}

// Its own name when it is free, else its target: a member before it has taken its own name.
void TwoStepMoves::putBack(std::size_t i)
{
    if (folder_.rename(temporary_[i], from_[i])) {
        state_[i] = At::Own;
    } else if (folder_.rename(temporary_[i], to_[i])) {
        state_[i] = At::Target;
        if (onLanded)
            onLanded(i);
    }
}

bool TwoStepMoves::settle(std::size_t i, bool cancelled)
{
    if (cancelled) {
        if (state_[i] == At::Temporary)
            putBack(i);
        return state_[i] == At::Target;
    }
    if (plan_.atTarget(i) || plan_.heldBySelf(i))
        return false;
    if (folder_.rename(current(i), to_[i])) {
        state_[i] = At::Target;
        if (onLanded)
            onLanded(i);
        return true;
    }
    // Something that is not a member took the target during the run.
    if (state_[i] == At::Temporary && folder_.rename(temporary_[i], from_[i]))
        state_[i] = At::Own;
    return false;
}

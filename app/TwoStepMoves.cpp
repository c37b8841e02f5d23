#include "TwoStepMoves.h"

#include <QHash>
#include <QRandomGenerator>
#include <utility>

TwoStepMovePlan::TwoStepMovePlan(const std::vector<QByteArray>& from, const std::vector<QByteArray>& to,
                                 const NameFold& fold, const std::vector<bool>& refused)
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
        if (!refused.empty() && refused[i])
            members_[i].kind = Kind::Refused;
        const auto holder = memberNamed.constFind(key(to[i]));
        if (holder == memberNamed.cend())
            continue;
        if (holder.value() == i)
            members_[i].kind = members_[i].kind == Kind::Refused ? Kind::Refused : Kind::HeldBySelf;
        else
            members_[i].holder = holder.value();
    }
    foreseeLandings();
}

// Each name has at most one holder and each target at most one waiting member, so the
// members form simple chains and cycles. A chain lands when its far end's target is free;
// a cycle of moving members always lands; anything waiting for a member that stays, stays.
void TwoStepMovePlan::foreseeLandings()
{
    std::vector<bool> known(members_.size(), false);
    std::vector<std::size_t> path;
    for (std::size_t start = 0; start < members_.size(); ++start) {
        if (known[start])
            continue;
        path.clear();
        bool lands = false;
        for (std::size_t x = start;;) {
            if (!moves(x)) {
                lands = false;
                known[x] = true;
                break;
            }
            path.push_back(x);
            const std::size_t next = members_[x].holder;
            if (next == None || next == start || path.size() > members_.size()) {
                lands = true;
                break;
            }
            if (known[next]) {
                lands = members_[next].lands;
                break;
            }
            x = next;
        }
        for (const std::size_t x : path) {
            members_[x].lands = lands;
            known[x] = true;
        }
    }
}

QByteArray temporaryNamePrefix(const QString& extension)
{
    for (;;) {
        const QByteArray prefix = ".varnex-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + '-';
        // Its one dot is the first character: "*.ext" could only match an extension that is
        // the rest of the name.
        if (!extension.startsWith(QString::fromLatin1(prefix.mid(1)), Qt::CaseInsensitive))
            return prefix;
    }
}

TwoStepMoves::TwoStepMoves(const TwoStepMovePlan& plan, const std::vector<QByteArray>& from,
                           const std::vector<QByteArray>& to, QByteArray temporaryPrefix, MoveFolder& folder)
    : plan_(plan),
      from_(from),
      to_(to),
      temporaryPrefix_(std::move(temporaryPrefix)),
      folder_(folder),
      state_(plan.size())
{
}

QByteArray TwoStepMoves::temporaryName(std::size_t i) const
{
    return temporaryPrefix_ + QByteArray::number(static_cast<qulonglong>(i));
}

bool TwoStepMoves::advance(std::size_t i, bool cancelled)
{
    if (state_[i].settled)
        return true;
    if (waiting_.empty()) {
        if (cancelled || !plan_.moves(i)) {
            state_[i].settled = true;
            return true;
        }
        return start(i);
    }
    if (cancelled && !cycleLanding_) {
        // Nothing of the chain has moved past its far end: the rest keep their own names.
        if (cycleOpen_) {
            const std::size_t opener = waiting_.front();
            if (folder_.rename(temporaryName(opener), from_[opener])) {
                state_[opener].at = At::Own;
                folder_.forgetTemporary(temporaryName(opener));
            }
            cycleOpen_ = false;
        }
        settleWaiting();
        return state_[i].settled;
    }
    landNext();
    return state_[i].settled;
}

// Follows i's target to the member holding it, and so on, to the end of the chain or back
// to i. A cycle is opened by moving i out of the way; a chain starts landing at its end.
bool TwoStepMoves::start(std::size_t i)
{
    waiting_.push_back(i);
    // A member that does not move keeps its name: the chain ends there, and fails.
    for (std::size_t x = plan_.holder(i); x != TwoStepMovePlan::None && !state_[x].settled && plan_.moves(x);
         x = plan_.holder(x)) {
        if (x == i || waiting_.size() > plan_.size()) {
            cycleOpen_ = true;
            break;
        }
        waiting_.push_back(x);
    }
    if (!cycleOpen_) {
        landNext();
        return state_[i].settled;
    }
    const QByteArray temporary = temporaryName(i);
    if (folder_.recordTemporary(from_[i], temporary, to_[i]) && folder_.rename(from_[i], temporary)) {
        state_[i].at = At::Temporary;
    } else {
        // The cycle stays closed: every member keeps its own name.
        folder_.forgetTemporary(temporary);
        cycleOpen_ = false;
        settleWaiting();
    }
    return state_[i].settled;
}

// The last waiting member takes its target, which the one landed before it has just left.
// Should it fail (something else took the name meanwhile), those before it fail in turn and
// keep their own names; a member at a temporary name goes back to its own.
void TwoStepMoves::landNext()
{
    const std::size_t x = waiting_.back();
    waiting_.pop_back();
    State& state = state_[x];
    const bool atTemporary = state.at == At::Temporary;
    const QByteArray current = atTemporary ? temporaryName(x) : from_[x];
    if (folder_.rename(current, to_[x])) {
        state.at = At::Target;
        if (onLanded)
            onLanded(x);
    } else if (atTemporary && folder_.rename(current, from_[x])) {
        state.at = At::Own;
    }
    if (atTemporary && state.at != At::Temporary)
        folder_.forgetTemporary(current);
    state.settled = true;
    if (cycleOpen_)
        cycleLanding_ = true;
    if (waiting_.empty())
        cycleOpen_ = cycleLanding_ = false;
}

void TwoStepMoves::settleWaiting()
{
    for (const std::size_t x : waiting_)
        state_[x].settled = true;
    waiting_.clear();
    cycleLanding_ = false;
}

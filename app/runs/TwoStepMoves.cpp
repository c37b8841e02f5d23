#include "app/runs/TwoStepMoves.h"

#include "platform/DirectoryListing.h"
#include "platform/InterruptedRenames.h"

#include <QHash>
#include <QRandomGenerator>
#include <algorithm>
#include <utility>

namespace {

// As a folder that ignores case compares names: a name that is not UTF-8 has no other
// case form to match.
QByteArray caseFolded(QByteArrayView name)
{
    const QString text = QString::fromUtf8(name);
    if (fileSystemName(text) != name)
        return name.toByteArray();
    return text.toCaseFolded().toUtf8();
}

// Where a plan is given a pause: called after every MembersBetweenPauses members.
void breathe(const std::function<void()>& pause, std::size_t done)
{
    if (pause && done % MembersBetweenPauses == MembersBetweenPauses - 1)
        pause();
}

QByteArray nameKey(const NameFold& fold, const QByteArray& name)
{
    return fold ? fold(name) : name;
}

std::uint32_t keyHash(const QByteArray& key)
{
    return static_cast<std::uint32_t>(qHash(key));
}

// A member by a hash of its own name's key, eight bytes a member rather than a node and a
// key each; equal hashes are told apart by the keys themselves.
struct HashedMember {
    std::uint32_t hash;
    std::uint32_t member;
    bool operator<(const HashedMember& other) const
    {
        return hash != other.hash ? hash < other.hash : member < other.member;
    }
};

// Sorted a block at a time and merged a pair at a time, with a pause after each, so that
// a large plan never holds the window up for the whole sort.
std::vector<HashedMember> membersByHash(std::size_t count, const MemberNames& from, const NameFold& fold,
                                        const std::function<void()>& pause)
{
    std::vector<HashedMember> byHash;
    byHash.reserve(count);
    for (std::size_t j = 0; j < count; ++j) {
        byHash.push_back({keyHash(nameKey(fold, from(j))), static_cast<std::uint32_t>(j)});
        breathe(pause, j);
    }
    for (std::size_t block = 0; block < count; block += MembersBetweenPauses) {
        std::sort(byHash.begin() + block, byHash.begin() + std::min(count, block + MembersBetweenPauses));
        if (pause)
            pause();
    }
    for (std::size_t width = MembersBetweenPauses; width < count; width *= 2) {
        for (std::size_t left = 0; left + width < count; left += 2 * width) {
            std::inplace_merge(byHash.begin() + left, byHash.begin() + left + width,
                               byHash.begin() + std::min(count, left + 2 * width));
            if (pause)
                pause();
        }
    }
    return byHash;
}

// The member whose own name is `target` as the folder compares names (the last such, as
// names are unique there), or None.
std::size_t memberNamed(const std::vector<HashedMember>& byHash, const MemberNames& from, const NameFold& fold,
                        const QByteArray& target)
{
    const QByteArray targetKey = nameKey(fold, target);
    const std::uint32_t hash = keyHash(targetKey);
    auto candidate = std::upper_bound(byHash.begin(), byHash.end(), HashedMember{hash, UINT32_MAX});
    while (candidate != byHash.begin()) {
        --candidate;
        if (candidate->hash != hash)
            break;
        if (nameKey(fold, from(candidate->member)) == targetKey)
            return static_cast<std::size_t>(candidate->member);
    }
    return TwoStepMovePlan::None;
}

} // namespace

NameFold folderNameFold(const FolderNameRules& rules)
{
    return rules.comparison == NameComparison::IgnoringCase ? NameFold(caseFolded) : NameFold();
}

TwoStepMovePlan::TwoStepMovePlan(const std::vector<QByteArray>& from, const std::vector<QByteArray>& to,
                                 const NameFold& fold, const std::vector<bool>& refused,
                                 const std::function<void()>& pause)
    : TwoStepMovePlan(
        from.size(), [&from](std::size_t i) { return from[i]; }, [&to](std::size_t i) { return to[i]; }, fold, refused,
        pause)
{
}

TwoStepMovePlan::TwoStepMovePlan(std::size_t count, const MemberNames& from, const MemberNames& to,
                                 const NameFold& fold, const std::vector<bool>& refused,
                                 const std::function<void()>& pause)
    : members_(count)
{
    Q_ASSERT(count < NoHolder);
    const std::vector<HashedMember> byHash = membersByHash(count, from, fold, pause);
    for (std::size_t i = 0; i < count; ++i) {
        breathe(pause, i);
        const QByteArray target = to(i);
        if (from(i) == target) {
            members_[i].kind = Kind::AtTarget;
            continue;
        }
        if (!refused.empty() && refused[i])
            members_[i].kind = Kind::Refused;
        const std::size_t holder = memberNamed(byHash, from, fold, target);
        if (holder == None)
            continue;
        if (holder == i)
            members_[i].kind = members_[i].kind == Kind::Refused ? Kind::Refused : Kind::HeldBySelf;
        else
            members_[i].holder = static_cast<std::uint32_t>(holder);
    }
    planLandings();
}

// Each name has at most one holder and each target at most one waiting member, so the
// members form simple chains and cycles. A chain lands when its far end's target is free;
// a cycle of moving members always lands; anything waiting for a member that stays, stays.
void TwoStepMovePlan::planLandings()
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
            const std::size_t next = holder(x);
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
        QByteArray prefix = ".varnex-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + '-';
        // Its one dot is the first character: "*.ext" could only match an extension that is
        // the rest of the name.
        if (!extension.startsWith(QString::fromLatin1(prefix.mid(1)), Qt::CaseInsensitive))
            return prefix;
    }
}

TwoStepMoves::TwoStepMoves(const TwoStepMovePlan& plan, const std::vector<QByteArray>& from,
                           const std::vector<QByteArray>& to, QByteArray temporaryPrefix, MoveFolder& folder)
    : TwoStepMoves(
        plan, [&from](std::size_t i) { return from[i]; }, [&to](std::size_t i) { return to[i]; },
        std::move(temporaryPrefix), folder)
{
}

TwoStepMoves::TwoStepMoves(const TwoStepMovePlan& plan, MemberNames from, MemberNames to, QByteArray temporaryPrefix,
                           MoveFolder& folder)
    : plan_(plan),
      from_(std::move(from)),
      to_(std::move(to)),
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
    if (cycle_ != Cycle::None) {
        cycleStep(cancelled);
        return state_[i].settled;
    }
    if (waiting_.empty()) {
        if (cancelled || !plan_.moves(i)) {
            state_[i].settled = true;
            return true;
        }
        return start(i);
    }
    if (cancelled) {
        // Nothing of the chain has moved past its far end: the rest keep their own names.
        settleWaiting();
        return state_[i].settled;
    }
    landNext();
    return state_[i].settled;
}

// Follows i's target to the member holding it, and so on, to the end of the chain or back
// to i. A chain starts landing at its far end; a cycle starts leaving for its recorded
// temporary names.
bool TwoStepMoves::start(std::size_t i)
{
    waiting_.push_back(i);
    bool cycle = false;
    // A member that does not move keeps its name: the chain ends there, and fails.
    for (std::size_t x = plan_.holder(i); x != TwoStepMovePlan::None && !state_[x].settled && plan_.moves(x);
         x = plan_.holder(x)) {
        if (x == i || waiting_.size() > plan_.size()) {
            cycle = x == i;
            break;
        }
        waiting_.push_back(x);
    }
    if (!cycle) {
        landNext();
        return state_[i].settled;
    }
    cycle_ = Cycle::Leaving;
    cycleNext_ = 0;
    recorded_ = 0;
    cycleStep(false);
    return state_[i].settled;
}

// Members are recorded a batch at a time, each batch before the first of it leaves, so that
// a long cycle never holds the window up and a kill finds every member that left recorded.
bool TwoStepMoves::recordNextBatch()
{
    constexpr std::size_t Batch = 256;
    std::vector<TemporaryMove> moves;
    for (std::size_t k = recorded_; k < waiting_.size() && k < recorded_ + Batch; ++k)
        moves.push_back({from_(waiting_[k]), temporaryName(waiting_[k]), to_(waiting_[k])});
    if (!folder_.recordTemporaries(moves))
        return false;
    recorded_ += moves.size();
    return true;
}

// One rename of the cycle under way. Members leave in the order each one's target is held
// by the next, so that a record read newest first always finds either the target or the
// own name free.
void TwoStepMoves::cycleStep(bool cancelled)
{
    if (cycle_ == Cycle::Leaving && cancelled)
        cycle_ = Cycle::Returning;
    switch (cycle_) {
    case Cycle::Leaving:
        leaveStep();
        break;
    case Cycle::Returning:
        returnStep();
        break;
    case Cycle::Landing:
        landStep();
        break;
    case Cycle::None:
        break;
    }
}

// The next member of the cycle leaves for its temporary name, recorded first.
void TwoStepMoves::leaveStep()
{
    if (cycleNext_ == recorded_ && !recordNextBatch()) {
        // Without a record nothing more leaves: the members that left come back.
        cycle_ = Cycle::Returning;
        if (cycleNext_ == 0) {
            cycle_ = Cycle::None;
            settleWaiting();
        }
        return;
    }
    const std::size_t x = waiting_[cycleNext_++];
    if (leaves(x, temporaryName(x))) {
        state_[x].at = At::Temporary;
    } else {
        // It stays: the members that left come back, and none of the cycle moves.
        folder_.forgetTemporary(temporaryName(x));
        --cycleNext_;
        cycle_ = Cycle::Returning;
    }
    if (cycle_ == Cycle::Leaving && cycleNext_ == waiting_.size()) {
        cycle_ = Cycle::Landing;
        cycleNext_ = 0;
    }
}

// The member that left last comes back to its own name.
void TwoStepMoves::returnStep()
{
    if (cycleNext_ > 0) {
        const std::size_t x = waiting_[--cycleNext_];
        if (folder_.rename(temporaryName(x), from_(x)))
            state_[x].at = At::Own;
        else
            bringOut(x);
    }
    if (cycleNext_ == 0) {
        // Those recorded that never left are forgotten too; one that could not come back
        // stays recorded for the next run.
        for (std::size_t k = 0; k < recorded_; ++k) {
            if (state_[waiting_[k]].at != At::Temporary)
                folder_.forgetTemporary(temporaryName(waiting_[k]));
        }
        cycle_ = Cycle::None;
        settleWaiting();
    }
}

// The next member of the cycle takes its target from its temporary name.
void TwoStepMoves::landStep()
{
    const std::size_t x = waiting_[cycleNext_++];
    if (folder_.rename(temporaryName(x), to_(x))) {
        state_[x].at = At::Target;
        if (onLanded)
            onLanded(x);
    } else if (folder_.rename(temporaryName(x), from_(x))) {
        // Something else took the target meanwhile.
        state_[x].at = At::Own;
    } else {
        bringOut(x);
    }
    if (state_[x].at != At::Temporary)
        folder_.forgetTemporary(temporaryName(x));
    state_[x].settled = true;
    if (cycleNext_ == waiting_.size()) {
        cycle_ = Cycle::None;
        waiting_.clear();
    }
}

// The last waiting member of a chain takes its target, which the one landed before it has
// just left. Should it fail (something else took the name meanwhile), those before it fail
// in turn and keep their own names.
void TwoStepMoves::landNext()
{
    const std::size_t x = waiting_.back();
    waiting_.pop_back();
    if (leaves(x, to_(x))) {
        state_[x].at = At::Target;
        if (onLanded)
            onLanded(x);
    }
    state_[x].settled = true;
}

bool TwoStepMoves::leaves(std::size_t x, const QByteArray& to)
{
    return (!beforeLeaving || beforeLeaving(x)) && folder_.rename(from_(x), to);
}

// Something else took both of the member's names meanwhile: a hidden photo would be lost
// to the user, so it goes on to a free visible name of its own, still by its record.
void TwoStepMoves::bringOut(std::size_t x)
{
    for (int n = 2; n < 2 + VisibleNamesTried; ++n) {
        const QByteArray name = visibleNameOf(from_(x), n);
        if (folder_.rename(temporaryName(x), name)) {
            state_[x].at = At::Elsewhere;
            elsewhere_.insert(x, name);
            return;
        }
    }
}

void TwoStepMoves::settleWaiting()
{
    for (const std::size_t x : waiting_)
        state_[x].settled = true;
    waiting_.clear();
}

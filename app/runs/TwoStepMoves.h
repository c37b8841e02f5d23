#pragma once

#include "platform/FolderNameRules.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Moves a set of entries of one folder, each from its own name to a target of its own,
// where a target may be the own name of another member: chains (a series shifted by one)
// and cycles (members trading names). Nothing is ever renamed onto an entry.
//
// A chain is moved from its far end, each member into the name the one after it has just
// left, so that a stop between two renames leaves every member under a name of its own. A
// cycle has no free name to start from: its members first go, one by one, to temporary
// names recorded beforehand, then each from there to its target, which is free by then.
// Stopped while they leave, they go back (their own names are still free); stopped while
// they land, the rest land too. A run killed at any point leaves what the record lets the
// next run finish the same way: back to the own name while the target is held, on to the
// target once it is free. No member is renamed more than twice, but for one that something
// outside robs of both its own name and its target meanwhile: it goes on from its temporary
// name to a visible name of its own (visibleNameOf), never staying hidden.

// How the folder compares names: exactly when empty, else two names are the same when
// their folds are equal (a folder that ignores case).
using NameFold = std::function<QByteArray(QByteArrayView)>;
// Names as a folder with these rules compares them: folded where it ignores case.
NameFold folderNameFold(const FolderNameRules& rules);
// The members' names by position, read as they are needed, so that a large plan and its
// moves need hold no object per name.
using MemberNames = std::function<QByteArray(std::size_t)>;

class TwoStepMovePlan {
public:
    static constexpr std::size_t None = SIZE_MAX;

    // `from` and `to` have one name per member; the targets are distinct as the folder
    // compares names. `refused`, when given, marks the targets the folder will not take
    // (too long): those members stay, and so do the ones waiting for their names.
    // `pause`, when given, is called every few thousand members: a long plan lets the
    // window breathe.
    TwoStepMovePlan(const std::vector<QByteArray>& from, const std::vector<QByteArray>& to, const NameFold& fold = {},
                    const std::vector<bool>& refused = {}, const std::function<void()>& pause = {});
    // The same for `count` members whose names are read by position.
    TwoStepMovePlan(std::size_t count, const MemberNames& from, const MemberNames& to, const NameFold& fold = {},
                    const std::vector<bool>& refused = {}, const std::function<void()>& pause = {});

    std::size_t size() const { return members_.size(); }
    // Tries to take its target.
    bool moves(std::size_t i) const { return members_[i].kind == Kind::Move; }
    // Ends at its target in a folder that nobody else changes meanwhile.
    bool lands(std::size_t i) const { return members_[i].lands; }
    // The other member whose own name is i's target, or None.
    std::size_t holder(std::size_t i) const { return members_[i].holder == NoHolder ? None : members_[i].holder; }

private:
    enum class Kind : std::uint8_t { Move, AtTarget, HeldBySelf, Refused };
    // Eight bytes a member: a folder's names are counted in 32 bits.
    static constexpr std::uint32_t NoHolder = UINT32_MAX;
    struct Member {
        std::uint32_t holder = NoHolder;
        Kind kind = Kind::Move;
        bool lands = false;
    };
    void planLandings();
    std::vector<Member> members_;
};

// The folder the moves act in: renames that never replace anything, and the durable
// record of a member at a temporary name, kept from before that step until it is over so
// that a run killed in between can be finished by the next.
struct TemporaryMove {
    QByteArray own;
    QByteArray temporary;
    QByteArray target;
};

class MoveFolder {
public:
    virtual ~MoveFolder() = default;
    virtual bool rename(const QByteArray& from, const QByteArray& to) = 0;
    // All recorded durably, or none: false when they cannot be, and none of them moves then.
    virtual bool recordTemporaries(const std::vector<TemporaryMove>& moves) = 0;
    // The member has left its temporary name (or never reached it).
    virtual void forgetTemporary(const QByteArray& temporary) = 0;
};

// The start of this run's temporary names: hidden, unique to the run, and never matching
// "*." + extension, so that no listing takes one for an entry to number.
QByteArray temporaryNamePrefix(const QString& extension);

// How many members a plan goes through between two pauses.
inline constexpr std::size_t MembersBetweenPauses = 8192;

// Carries a plan out, one rename per call of advance(), positions in order.
class TwoStepMoves {
public:
    // Elsewhere: under a visible name of its own (elsewhereName), both others taken meanwhile.
    enum class At : std::uint8_t { Own, Temporary, Target, Elsewhere };

    TwoStepMoves(const TwoStepMovePlan& plan, const std::vector<QByteArray>& from, const std::vector<QByteArray>& to,
                 QByteArray temporaryPrefix, MoveFolder& folder);
    TwoStepMoves(const TwoStepMovePlan& plan, MemberNames from, MemberNames to, QByteArray temporaryPrefix,
                 MoveFolder& folder);

    // One rename towards settling position i and the members it waits for; true once i is
    // settled (possibly without a rename). Cancelled, it settles i where it stands, after
    // bringing back a cycle that is leaving or landing the rest of one that is landing.
    bool advance(std::size_t i, bool cancelled);

    At at(std::size_t i) const { return state_[i].at; }
    // The hidden name member i passes through (and stays under, should something else take
    // both its own name and its target meanwhile).
    QByteArray temporaryName(std::size_t i) const;
    QByteArray elsewhereName(std::size_t i) const { return elsewhere_.value(i); }
    // Called right after a member has reached its target.
    std::function<void(std::size_t)> onLanded;
    // Called before a member first leaves its own name; false keeps it there, as a rename
    // that failed would.
    std::function<bool(std::size_t)> beforeLeaving;

private:
    struct State {
        At at = At::Own;
        bool settled = false;
    };
    bool start(std::size_t i);
    void landNext();
    void cycleStep(bool cancelled);
    void leaveStep();
    void returnStep();
    void landStep();
    bool recordNextBatch();
    bool leaves(std::size_t x, const QByteArray& to);
    void bringOut(std::size_t x);
    void settleWaiting();

    const TwoStepMovePlan& plan_;
    const MemberNames from_;
    const MemberNames to_;
    const QByteArray temporaryPrefix_;
    MoveFolder& folder_;
    std::vector<State> state_;
    std::vector<std::size_t> waiting_; // the chain under way, its next member to land last; or the cycle
    enum class Cycle : std::uint8_t { None, Leaving, Returning, Landing } cycle_ = Cycle::None;
    std::size_t cycleNext_ = 0; // in waiting_: the next member to leave, return or land
    std::size_t recorded_ = 0;  // in waiting_: the members whose temporary names are recorded
    QHash<std::size_t, QByteArray> elsewhere_;
};

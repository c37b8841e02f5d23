#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Moves a set of entries of one folder, each from its own name to a target of its own,
// where a target may be the current name of another member (chains, cycles, a series
// shifted by one). Nothing is ever renamed onto an entry: a member that holds the target of
// a member coming before it goes to a temporary name first, and from there to its target.
//
// Each member is renamed at most twice. A member at a temporary name goes on to its target
// at its turn; after a cancel it goes back to its own name, or on to its target where a
// member before it has taken its own name. Members only ever take their targets and all
// holders have made room, so one of the two is free unless something that is not a member
// took it during the run; only then does a member stay at its temporary name (which the
// caller has recorded, so that a later run can finish the move).

// How the folder compares names: exactly when empty, else two names are the same when
// their folds are equal (a folder that ignores case).
using NameFold = std::function<QByteArray(QByteArrayView)>;

class TwoStepMovePlan {
public:
    // `from` and `to` have one name per member; the targets are distinct as the folder
    // compares names.
    TwoStepMovePlan(const std::vector<QByteArray>& from, const std::vector<QByteArray>& to, const NameFold& fold = {});

    std::size_t size() const { return members_.size(); }
    // Already exactly at its target: nothing to do.
    bool atTarget(std::size_t i) const { return members_[i].kind == Kind::AtTarget; }
    // Its target is its own name as the folder compares names, spelt otherwise: the folder
    // refuses to take it, as it refuses a rename.
    bool heldBySelf(std::size_t i) const { return members_[i].kind == Kind::HeldBySelf; }
    // Holds the target of a member before it, so it makes room first.
    bool throughTemporary(std::size_t i) const { return members_[i].throughTemporary; }
    // The members that go through temporary names, in order.
    const std::vector<std::size_t>& temporaries() const { return temporaries_; }

private:
    enum class Kind : std::uint8_t { Move, AtTarget, HeldBySelf };
    struct Member {
        Kind kind = Kind::Move;
        bool throughTemporary = false;
    };
    std::vector<Member> members_;
    std::vector<std::size_t> temporaries_;
};

// Hidden names, one per member that goes through a temporary name (empty for the others),
// unique to this run and never matching "*." + extension, so that no listing ever takes one
// for an entry to number. Only the record of the run tells that they are this program's.
std::vector<QByteArray> temporaryNames(const TwoStepMovePlan& plan, const QString& extension);

// The folder the moves act in: renames that never replace anything.
class MoveFolder {
public:
    virtual ~MoveFolder() = default;
    virtual bool rename(const QByteArray& from, const QByteArray& to) = 0;
};

// A real folder, through renames that never replace.
class NoReplaceFolder final : public MoveFolder {
public:
    explicit NoReplaceFolder(int directoryFd) : fd_(directoryFd) {}
    bool rename(const QByteArray& from, const QByteArray& to) override;

private:
    int fd_;
};

// Carries a plan out in two stages: vacate() once per member that goes through a temporary
// name (yielding between them), then settle() once per position in order.
class TwoStepMoves {
public:
    // Where a member is now.
    enum class At : std::uint8_t { Own, Temporary, Target };

    TwoStepMoves(const TwoStepMovePlan& plan, const std::vector<QByteArray>& from, const std::vector<QByteArray>& to,
                 const std::vector<QByteArray>& temporaryNames, MoveFolder& folder);

    // Moves the next member that makes room to its temporary name; false when none is left.
    bool vacateNext();
    // Settles position i, in order: true when the member is now at its target. Once the run
    // is cancelled, a member at a temporary name goes back (see above) and the others stay.
    bool settle(std::size_t i, bool cancelled);

    At at(std::size_t i) const { return state_[i]; }
    // Called right after a member has reached its target.
    std::function<void(std::size_t)> onLanded;

private:
    void putBack(std::size_t i);
    const QByteArray& current(std::size_t i) const;

    const TwoStepMovePlan& plan_;
    const std::vector<QByteArray>& from_;
    const std::vector<QByteArray>& to_;
    const std::vector<QByteArray>& temporary_;
    MoveFolder& folder_;
    std::vector<At> state_;
    std::size_t nextVacated_ = 0;
};

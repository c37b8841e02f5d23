#pragma once

#include "TwoStepMoves.h"

// The working folder of a renumbering or of its undo: renames that never replace anything.
class RenumberFolder final : public MoveFolder {
public:
    explicit RenumberFolder(int directoryFd) : fd_(directoryFd) {}
    bool rename(const QByteArray& from, const QByteArray& to) override;
    bool recordTemporary(const QByteArray& own, const QByteArray& temporary, const QByteArray& target) override;
    void forgetTemporary(const QByteArray& temporary) override;

private:
    int fd_;
};

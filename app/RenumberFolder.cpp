#include "RenumberFolder.h"

#include "NoReplaceRename.h"

bool RenumberFolder::rename(const QByteArray& from, const QByteArray& to)
{
    return renameNoReplace(fd_, from, to);
}

bool RenumberFolder::recordTemporary(const QByteArray&, const QByteArray&, const QByteArray&)
{
    return true;
}

void RenumberFolder::forgetTemporary(const QByteArray&)
{
}

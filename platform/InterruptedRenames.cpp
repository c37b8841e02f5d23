#include "platform/InterruptedRenames.h"

QByteArray visibleNameOf(const QByteArray& own, int n)
{
    const qsizetype dot = own.lastIndexOf('.');
    const qsizetype at = dot > 0 ? dot : own.size();
    return own.left(at) + " (" + QByteArray::number(n) + ')' + own.mid(at);
}

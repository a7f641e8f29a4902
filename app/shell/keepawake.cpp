#include "keepawake.h"

KeepAwake::KeepAwake(QObject *parent)
    : QObject(parent)
{
}

void KeepAwake::setKeepAwake(const QString &reason, bool on)
{
    if (on)
        m_reasons.insert(reason);
    else
        m_reasons.remove(reason);
}

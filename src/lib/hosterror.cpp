#include "hosterror.h"

QString HostError::name() const
{
    return QStringLiteral("HostError");
}

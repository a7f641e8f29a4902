// SPDX-License-Identifier: MIT
#include "hosterror.h"

// The same name whatever the error's text.
QString HostError::name() const
{
    return QStringLiteral("HostError");
}

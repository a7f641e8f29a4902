// SPDX-License-Identifier: MIT
#include "oserror.h"

#include "hosterror.h"
#include "oserrortext.h"

#include <cerrno>

void throwOsError(int err)
{
    // ENOTDIR counts as not found because a file on the way means the path names no entry.
    const bool notFound = err == ENOENT || err == ENOTDIR;
    throw HostError((notFound ? QStringLiteral("not_found: ") : QStringLiteral("io: ")) + osErrorText(err));
}

void throwIfOsError(int err)
{
    if (err != 0)
        throwOsError(err);
}

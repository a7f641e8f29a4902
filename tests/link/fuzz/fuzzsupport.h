// SPDX-License-Identifier: MIT
#pragma once

// What fuzz entry points share: a failed invariant ends the run as a finding,
// and entries that drive Qt's event machinery get one application for the process.
#include <QCoreApplication>
#include <cstdlib>

inline void require(bool condition)
{
    if (!condition)
        std::abort();
}

inline QCoreApplication &fuzzApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

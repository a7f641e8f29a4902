// SPDX-License-Identifier: MIT
// The main() of the benchmarks that need no more than a QCoreApplication; a
// program with its own main() leaves this one out of the link.
#include "benchsupport.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}

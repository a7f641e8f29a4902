// SPDX-License-Identifier: MIT
#pragma once

#include "canceltoken.h"
#include "cliarguments.h"
#include "clioutput.h"
#include "deviceclient.h"
#include "inspectionreport.h"
#include "interruptibleclock.h"

#include <QCoroTask>

class StorageSource;

// velmora-cli report: the sources gathered (the files named, or a whole section from a
// folder or the gauge), then the report written on a worker thread, so that Ctrl-C
// reaches it and cancels it between two pages.
class ReportCommand
{
public:
    ReportCommand(const CliArguments &arguments, CliOutput &output);

    // The files named on the command line, each read as --kind says or as it looks.
    QList<report::ReportSource> namedFiles() const;
    // Every file of --section in --project, with what the gauge tells of itself when
    // `client` is one.
    QCoro::Task<QList<report::ReportSource>> sectionFiles(StorageSource &source, DeviceClientPtr client) const;
    // Writes --out; after cancel() nothing is left under its name.
    QCoro::Task<> write(QList<report::ReportSource> sources);
    // Ctrl-C: the report stops before its next page.
    Interruption cancel();

private:
    const CliArguments &m_arguments;
    CliOutput &m_output;
    CancelToken m_cancel;
};

// SPDX-License-Identifier: MIT
#pragma once

#include "clock.h"
#include "deviceclient.h"
#include "transport.h"

#include <QCoroTask>

// What one probe saw.
enum class ProbeVerdict {
    V2,     // answered in protocol v2, or only echoed the probe
    Legacy, // only command-line output
    Mixed,  // the echo and command-line output
    Busy,   // answered in protocol v2 that it is busy
    None,   // nothing usable
};

// What one line received during a probe tells.
enum class ProbeLine {
    V2Answer,    // the probe's own answer in protocol v2
    Busy,        // the probe's answer that the gauge is busy
    Echo,        // the probe echoed by the command line
    CommandLine, // the command line's own output: echoes, banners, help text
    Other,
};

ProbeLine classifyProbeLine(const QString &line);

// Sends one "proto 2" probe on the open transport and tells what came back.
// Never fails.
QCoro::Task<ProbeVerdict> probeOnce(TransportPtr transport, Clock &clock, qint64 timeLimitMs);

// How detection takes a gauge that answers no probe at all.
enum class Silence {
    CommandLine, // first-generation firmware that ignores the probe: asked over its command line
    NotThere,    // nothing there yet, as a gauge still flashing after its restart: detection fails
};

// Opens the transport, finds out whether protocol v2 firmware, first-generation
// firmware or the bootloader answers, and returns its connected client. On any
// failure after the open the transport is closed again.
QCoro::Task<DeviceClientPtr> detectProtocol(TransportPtr transport, Clock &clock, Silence silence = Silence::CommandLine);

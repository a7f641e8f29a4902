// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// How a virtual gauge behaves: what it runs, who it is, and the faults it plays.
struct SimOptions
{
    enum class Firmware { V2, CommandLineOnly, Bootloader };

    Firmware firmware = Firmware::V2;
    QString model = QStringLiteral("VG-100");
    QString serialId = QStringLiteral("01234");
    QString fwVersion;   // empty: the firmware's usual version for `firmware`
    QString bootVersion; // empty: the usual bootloader version
    QString hwVersion = QStringLiteral("1.2");
    QString lang = QStringLiteral("uk"); // the gauge's interface language (velocity names)
    int maxChunk = 256;
    double liveRate = 10; // readings per second while live, up to 1000
    std::optional<double> saveEverySeconds; // while live, the reading on the screen is saved this often
    QString storageRoot;  // empty: a fresh temporary folder with sample data
    quint32 seed = 1;     // sample data and readings are repeatable per seed
    QString accessory;    // what is plugged into the accessory port ("periph_light"…); empty: nothing
    QString link;         // on a pseudo-terminal: a symbolic link to it while the gauge is up, as a by-id link

    // Faults.
    int busyProbes = 0;                    // "0 ERR busy" for the first N probes
    std::optional<int> corruptBlock;       // the N-th binary block (from 1) has a bad CRC
    std::optional<int> dropAfterRequests;  // the link is pulled after N v2 requests
    bool dropDuringTransfer = false;       // the link is pulled halfway through a file read or firmware upload
    int badVerify = 0;                     // the final check of the first N firmware images fails
    bool neverBack = false;                // after flashing a received image the gauge stays silent
    int flashMs = 8000;                    // the bootloader's flashing of a received image
    std::optional<int> bytesPerSecond;     // a slow link: output paced to this rate
    bool crlf = false;                     // lines end with CR LF
    bool eventsBetweenRows = false;        // an event between the rows of every multi-row answer
    std::optional<int> lateAnswerMs;       // answers come this late
    bool memoryScreenOpen = false;         // storage requests answer "busy ui"
    bool usbDriveOn = false;               // the storage starts open to the PC as a USB drive

    // Parses command-line switches (without the program name). Throws
    // std::invalid_argument with a message for a wrong switch or value.
    static SimOptions parse(const QStringList &arguments);
    // The switches, for --help.
    static QString usage();
};

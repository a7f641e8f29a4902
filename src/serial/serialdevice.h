// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

// An open serial port: a non-blocking termios descriptor in raw 8N1 mode without
// flow control. Move-only; the destructor discards unsent output and closes it.
// Failures throw HostError with the system's text.
class SerialDevice
{
public:
    SerialDevice() = default;
    ~SerialDevice();
    SerialDevice(SerialDevice &&other) noexcept;
    SerialDevice &operator=(SerialDevice &&other) noexcept;
    SerialDevice(const SerialDevice &) = delete;
    SerialDevice &operator=(const SerialDevice &) = delete;

    // Opens `path` at `baudRate` and raises DTR. Fails with "path: reason".
    static SerialDevice open(const QString &path, quint32 baudRate);

    // A second descriptor for the same port. Fails with the bare reason.
    SerialDevice duplicate() const;

    // Writes every byte and waits until the port has sent them. Gives up with
    // kTimedOut after kStallMs without progress.
    void writeAll(const QByteArray &data);

    // The far side has hung up (cable pulled, gauge off, pty master closed).
    bool isHungUp() const;

    int fd() const { return m_fd; }

    static constexpr int kStallMs = 50;
    static constexpr char kTimedOut[] = "Operation timed out";

    // The serial_open failure for `path`, with a hint for missing permissions.
    static QString openErrorText(const QString &path, int error);

private:
    explicit SerialDevice(int fd);
    void drain();
    void reset();

    int m_fd = -1;
};

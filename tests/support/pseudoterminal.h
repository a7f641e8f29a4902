// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

// A pseudo-terminal pair: the program opens path() as its serial port, and the
// test plays the device on the master side.
class PseudoTerminal
{
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    QString path() const { return m_path; }
    int master() const { return m_master; }

    // Like pulling the cable: the port's reader sees the end of the data.
    void closeMaster();

    void write(QByteArrayView bytes) const;

    // Reads at least `size` bytes, or what came before nothing arrived for `quietMs`.
    QByteArray read(qsizetype size, int quietMs = 10000) const;
    // Reads until the bytes end with `tail` or nothing arrives for a while.
    QByteArray readUntil(const QByteArray &tail) const;
    bool hasInput() const;

private:
    int m_master = -1;
    QString m_path;
};

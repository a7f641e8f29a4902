// SPDX-License-Identifier: MIT
#pragma once

#include "clock.h"

#include <QByteArray>
#include <QDir>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// A plain HTTP server on loopback for trying the firmware server client: answers
// GET and HEAD with the files under one folder, in the firmware server's layout
// (MODEL/manifest.json beside the images). A model folder without a manifest.json
// gets one made from its VERSION.fwud images. Nothing outside the folder is served.
// Files are sent in pieces (HttpConnection); quiet clients are dropped.
class FileServer : public QObject
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray body;    // unless `file` names the body
        QString file;       // a file to send as the body
        QByteArray headers; // more header lines, each ending in CRLF
    };

    // A client quiet for this long, mid-request or mid-answer, is dropped.
    static constexpr qint64 kIdleTimeoutMs = 30000;

    // `clock` times the idle timeout.
    explicit FileServer(const QString &dir, Clock &clock = Clock::system());

    // Listens on 127.0.0.1 (`port` 0 picks a free one); false when it cannot.
    bool listen(quint16 port);
    quint16 port() const { return m_server.serverPort(); }

    // The answer to a request line ("GET /path HTTP/1.1"); HEAD's is GET's.
    Answer answer(const QByteArray &requestLine) const;

private:
    // The file the URL path names, or empty when it names nothing under the folder.
    QString fileFor(const QByteArray &urlPath) const;
    // The version list made from MODEL/VERSION.fwud, or nothing without such images.
    std::optional<QByteArray> generatedManifest(const QString &model) const;

    QDir m_root;
    Clock &m_clock;
    QTcpServer m_server;
};

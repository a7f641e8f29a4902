// SPDX-License-Identifier: MIT
#pragma once

#include "clock.h"
#include "fileserver.h"

#include <QFile>
#include <QObject>
#include <functional>

class QTcpSocket;

// One client of the file server: its request line, read within the idle timeout,
// then the answer, a file in pieces as fast as the client takes them, so that a
// slow reader holds a piece and not the file. A client that goes quiet for the
// idle timeout, mid-request or mid-answer, is dropped.
class HttpConnection : public QObject
{
public:
    using Responder = std::function<FileServer::Answer(const QByteArray &requestLine)>;

    // Takes `socket` over; the connection goes with it.
    HttpConnection(QTcpSocket *socket, Clock &clock, Responder respond);

private:
    void readRequest();
    void send(const FileServer::Answer &answer, bool withBody);
    // Tops up the socket's buffer from the file; closes once all of it went out.
    void sendMore();

    QTcpSocket *m_socket;
    Responder m_respond;
    ClockTimer m_idle;
    QFile m_file;
    qint64 m_left = 0;
    bool m_answered = false;
};

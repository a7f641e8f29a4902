// SPDX-License-Identifier: MIT
#include "httpconnection.h"

#include <QTcpSocket>

namespace {

constexpr qint64 kMaxRequestLine = 8192;
// What one connection reads of a file ahead of the client.
constexpr qint64 kPieceBytes = 64 * 1024;

// 400, like any other status not listed, gets "Bad Request".
QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    default:
        return "Bad Request";
    }
}

} // namespace

HttpConnection::HttpConnection(QTcpSocket *socket, Clock &clock, Responder respond)
    : QObject(socket)
    , m_socket(socket)
    , m_respond(std::move(respond))
    , m_idle(clock)
{
    // Every read or write restarts the timer, so only a full timeout of silence aborts the
    // connection.
    const auto restartIdle = [this] {
        m_idle.start(FileServer::kIdleTimeoutMs, [this] { m_socket->abort(); });
    };
    // The socket deletes itself later on disconnect, and this object goes with it as its child.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, restartIdle] {
        restartIdle();
        readRequest();
    });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, restartIdle] {
        restartIdle();
        sendMore();
    });
    restartIdle();
    // This first call answers data that was already buffered when the connection was made.
    readRequest();
}

void HttpConnection::readRequest()
{
    // The code waits for a whole line or 8192 buffered bytes. m_answered allows one request per
    // connection, and later bytes are ignored.
    if (m_answered || (!m_socket->canReadLine() && m_socket->bytesAvailable() < kMaxRequestLine))
        return;
    m_answered = true;
    const QByteArray line = m_socket->readLine(kMaxRequestLine);
    // A HEAD request gets the same headers as GET, including Content-Length, but no body.
    send(m_respond(line), !line.startsWith("HEAD "));
}

void HttpConnection::send(const FileServer::Answer &answer, bool withBody)
{
    qint64 length = answer.body.size();
    if (!answer.file.isEmpty()) {
        m_file.setFileName(answer.file);
        // A file that cannot be opened aborts the connection before any header is sent.
        if (!m_file.open(QIODevice::ReadOnly)) {
            m_socket->abort();
            return;
        }
        length = m_file.size();
    }
    m_socket->write("HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status)
                    + "\r\nContent-Length: " + QByteArray::number(length) + "\r\n" + answer.headers
                    + "Cache-Control: no-cache\r\nConnection: close\r\n\r\n");
    if (withBody) {
        m_socket->write(answer.body);
        // m_left is set only for a file sent with its body. For HEAD or an in-memory body it stays
        // 0, so sendMore only waits to close.
        m_left = m_file.isOpen() ? length : 0;
    }
    sendMore();
}

void HttpConnection::sendMore()
{
    // Fewer than 64 KiB are kept queued. A 200000-byte file queues one 65536-byte piece, and each
    // bytesWritten tops it up.
    while (m_left > 0 && m_socket->bytesToWrite() < kPieceBytes) {
        const QByteArray piece = m_file.read(std::min(m_left, kPieceBytes));
        if (piece.isEmpty()) { // the file shrank: the announced length cannot be met
            m_socket->abort();
            return;
        }
        m_left -= piece.size();
        m_socket->write(piece);
    }
    // The connection closes only once everything has left the buffer; until then each bytesWritten
    // signal calls this again.
    if (m_left == 0 && m_socket->bytesToWrite() == 0)
        m_socket->disconnectFromHost();
}

#pragma once

#include <QByteArray>
#include <QDir>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// A plain HTTP server on loopback for trying the firmware server client: answers
// GET with the files under one folder, in the firmware server's layout
// (MODEL/manifest.json beside the images). A model folder without a manifest.json
// gets one made from its VERSION.fwud images. Nothing outside the folder is served.
class FileServer : public QObject
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
    };

    explicit FileServer(const QString &dir);

    // Listens on 127.0.0.1 (`port` 0 picks a free one); false when it cannot.
    bool listen(quint16 port);
    quint16 port() const { return m_server.serverPort(); }

    // The answer to a request line ("GET /path HTTP/1.1").
    Answer answer(const QByteArray &requestLine) const;

private:
    void serve(QTcpSocket *socket) const;
    // The file the URL path names, or empty when it names nothing under the folder.
    QString fileFor(const QByteArray &urlPath) const;
    // The version list made from MODEL/VERSION.fwud, or nothing without such images.
    std::optional<QByteArray> generatedManifest(const QString &model) const;

    QDir m_root;
    QTcpServer m_server;
};

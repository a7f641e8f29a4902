// SPDX-License-Identifier: MIT
// velmora-fwserve: a firmware server on this computer for trying updates from a server.
//   velmora-fwserve --dir DIR [--port N]; velmora-fwserve --version
// prints the address to give velmora --firmware-server and serves until stopped.
#include "fileserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Serves DIR/MODEL/manifest.json and its images on 127.0.0.1.\n"
                                                    "A MODEL folder without manifest.json gets one listing its VERSION.fwud files."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({QStringLiteral("dir"), QStringLiteral("The folder to serve."), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("port"), QStringLiteral("The port (default: a free one)."), QStringLiteral("N"), QStringLiteral("0")});
    parser.process(app);

    const QString dir = parser.value(QStringLiteral("dir"));
    bool portOk = false;
    const uint port = parser.value(QStringLiteral("port")).toUInt(&portOk);
    if (dir.isEmpty() || !QFileInfo(dir).isDir() || !portOk || port > 65535) {
        std::fprintf(stderr, "velmora-fwserve: --dir must name a folder and --port be 0..65535\n");
        return 2;
    }
    FileServer server(dir);
    if (!server.listen(quint16(port))) {
        std::fprintf(stderr, "velmora-fwserve: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    std::printf("http://127.0.0.1:%u/\n", unsigned(server.port()));
    std::fflush(stdout);
    return app.exec();
}

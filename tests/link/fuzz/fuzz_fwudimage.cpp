// SPDX-License-Identifier: MIT
// Fuzz entry point of firmware images. The first byte picks the transfer's chunk
// size, the rest is the image. An image is refused as bad exactly when a byte
// other than a hexadecimal digit, CR or LF is in it, and as empty when it has no
// digit (sending nothing would only erase the update area). A valid image goes
// to a gauge that accepts everything over protocol v2: the chunks, each within
// the chunk size and announced with its own size and CRC, put together are the
// image without its line breaks, and the announced total and CRC are the image's.
#include "crc32.h"
#include "fuzzsupport.h"
#include "fwudimage.h"
#include "scriptedtransport.h"
#include "v2client.h"
#include "virtualclock.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

bool isImageByte(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) || c == '\r' || c == '\n';
}

// What the gauge received of the upload.
struct Upload
{
    QByteArray data;      // the chunks put together
    qint64 announced = -1; // fwud_prog size=
    QList<QByteArray> end; // fwud_end arguments
};

void receive(Upload &upload, const QByteArray &bytes, qsizetype chunk)
{
    const qsizetype lineEnd = bytes.indexOf('\n');
    const QList<QByteArray> request = tokenizeV2Line(bytes.left(lineEnd)).value_or(QList<QByteArray>());
    require(request.size() >= 2);
    const QByteArray &command = request[1];
    const QByteArray payload = bytes.sliced(lineEnd + 1);
    if (command == "fwud_data") {
        require(request.size() == 4 && payload.size() <= chunk && request[2].toLongLong() == payload.size()
                && request[3] == v2CrcText(Crc32::of(payload)));
        upload.data += payload;
    } else {
        require(payload.isEmpty());
    }
    if (command == "fwud_prog")
        upload.announced = request.value(2).sliced(std::min<qsizetype>(5, request.value(2).size())).toLongLong();
    if (command == "fwud_end")
        upload.end = request.mid(2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzApplication();
    if (size == 0)
        return 0;
    const QByteArray image(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const std::optional<FwudProblem> problem = isFwudImage(image);
    QByteArray digits = image;
    digits.removeIf([](char c) { return c == '\r' || c == '\n'; });
    const bool badChar = !std::all_of(image.begin(), image.end(), isImageByte);
    require((problem == FwudProblem::BadChar) == badChar);
    require((problem == FwudProblem::Empty) == (!badChar && digits.isEmpty()));
    if (problem)
        return 0;

    FirmwareUploadOptions options;
    options.chunk = data[0] % 64;
    const qsizetype chunk = options.chunk > 0 ? options.chunk : DeviceInfo::kDefaultMaxChunk;
    VirtualClock clock;
    auto transport = std::make_shared<ScriptedTransport>();
    clock.run(transport->open());
    Upload upload;
    transport->onWrite = [&upload, &transport, chunk](const QByteArray &bytes) {
        receive(upload, bytes, chunk);
        transport->reply(bytes.first(bytes.indexOf(' ')) + " OK\n");
    };
    auto client = std::make_shared<V2Client>(transport, clock);
    clock.run(client->firmwareUpload(image, options));

    require(upload.data == digits && upload.announced == digits.size());
    require(upload.end == (QList<QByteArray>{QByteArray::number(digits.size()), v2CrcText(Crc32::of(digits))}));
    clock.run(client->disconnect(false));
    return 0;
}

// SPDX-License-Identifier: MIT
// Fuzz entry point of what the command line (protocol v1) sends: bytes cut into
// lines by the line splitter, each line read as a reading and as a banner.
// Lines never hold a line end and never come out empty; cutting the bytes into
// chunks (sizes from the first byte) gives the same lines as one push; a
// reading's value is never negative and reads back from its own text; a banner
// names a version without (ASCII) white space that reads back from its own banner.
#include "cliv1lines.h"
#include "linesplitter.h"

#include <QRegularExpression>
#include <cstdint>
#include <cstdlib>

namespace {

QStringList linesInChunks(QByteArrayView bytes, quint8 step)
{
    LineSplitter splitter;
    QStringList lines;
    for (qsizetype pos = 0; pos < bytes.size(); pos += 1 + step % 17)
        lines += splitter.push(bytes.sliced(pos, std::min<qsizetype>(1 + step % 17, bytes.size() - pos)));
    return lines;
}

void checkReading(const QString &line)
{
    const std::optional<LiveEvent> reading = parseV1Reading(line);
    if (!reading)
        return;
    if (reading->kind == LiveEvent::Kind::NoContact) {
        if (line != QLatin1String("nc"))
            std::abort();
        return;
    }
    if (reading->kind != LiveEvent::Kind::Value || reading->raw < 0 || reading->params || reading->seq)
        std::abort();
    if (parseV1Reading(QStringLiteral("c %1").arg(reading->raw)) != reading)
        std::abort();
}

void checkBanner(const QString &line)
{
    const std::optional<DeviceIdentity> banner = parseV1Banner(line);
    if (!banner)
        return;
    const bool boot = banner->isBootloader();
    const QString version = boot ? banner->bootVersion : banner->cliVersion;
    if (version.isEmpty() || (boot ? !banner->cliVersion.isEmpty() : banner->mode != QLatin1String("app")))
        std::abort();
    static const QRegularExpression asciiSpace(QStringLiteral("[ \\t\\n\\v\\f\\r]"));
    if (version.contains(asciiSpace))
        std::abort();
    const QString again = (boot ? QStringLiteral("bootloader v ") : QStringLiteral("Qor VgCli v ")) + version;
    if (parseV1Banner(again) != banner)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    LineSplitter whole;
    const QStringList lines = whole.push(bytes);
    // Overlong lines are dropped where the pending text outgrows the limit, which
    // depends on the chunks.
    if (bytes.size() <= LineSplitter::kMaxPending && linesInChunks(bytes, data[0]) != lines)
        std::abort();
    for (const QString &line : lines) {
        if (line.isEmpty() || line.contains(u'\r') || line.contains(u'\n'))
            std::abort();
        checkReading(line);
        checkBanner(line);
    }
    return 0;
}

// SPDX-License-Identifier: MIT
#include "virtualgaugeprivate.h"

#include "crc32.h"

using namespace vgsim;

namespace {

// Formats a CRC as exactly 8 lowercase hex digits, zero-padded: 0x1a2b becomes "00001a2b".
QString crcText(std::uint32_t crc)
{
    return QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0'));
}

bool isCrcText(const QString &text)
{
    // Only lowercase is accepted, because the host's CRC is compared as text against crcText's
    // lowercase output.
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{8}$"));
    return pattern.match(text).hasMatch();
}

} // namespace

// The firmware update over protocol v2.
void VirtualGauge::Private::installFirmwareRequests()
{
    // Erase cancels any transfer in progress and discards a finished image. It is the only request
    // that arms fwud_prog.
    addRequest("fwud_erase", [this](const SimRequest &, SimAnswer &a) {
        abortUpdate();
        updReady.reset();
        updErased = true;
        current->delayMs = kUpdateEraseMs;
        a.ok();
    });
    // Programming needs a prior erase. Clearing updErased means every new fwud_prog needs its own
    // fwud_erase. The size must be a whole number from 1 up to kUpdateZone.
    addRequest("fwud_prog", [this](const SimRequest &r, SimAnswer &a) {
        if (!updErased) {
            a.err(kBadArgs, QStringLiteral("state"));
            return;
        }
        const auto size = wholeNumber(r.fields.value(QStringLiteral("size")), 1ll << 40);
        if (!size || *size == 0) {
            a.err(kBadArgs, QStringLiteral("size"));
            return;
        }
        if (*size > kUpdateZone) {
            a.err(QStringLiteral("too_long"), QStringLiteral("zone"));
            return;
        }
        updErased = false;
        updProgramming = true;
        updExpected = *size;
        updData.clear();
        a.ok();
    });
    addRequest("fwud_data", [this](const SimRequest &r, SimAnswer &a) {
        if (!updProgramming) {
            a.err(kBadArgs, QStringLiteral("state"));
            return;
        }
        // The checks run in a fixed order: state, arguments, chunk length, CRC of the raw payload,
        // hex content, then total overflow. The first failure decides the error.
        if (r.args.size() != 2 || !isCrcText(r.args.at(1)) || !wholeNumber(r.args.at(0), kUpdateZone)) {
            a.err(kBadArgs, QStringLiteral("args"));
            return;
        }
        if (r.payload.size() > options.maxChunk) {
            a.err(QStringLiteral("too_long"), QStringLiteral("chunk"));
            return;
        }
        if (crcText(Crc32::of(r.payload)) != r.args.at(1)) {
            a.err(QStringLiteral("crc"));
            return;
        }
        if (!isHexText(r.payload)) {
            a.err(kBadArgs, QStringLiteral("hex"));
            return;
        }
        if (updData.size() + r.payload.size() > updExpected) {
            a.err(QStringLiteral("too_long"), QStringLiteral("zone"));
            return;
        }
        // The drop fault fires once, on the chunk that would bring the data to at least half the
        // expected size. With 4096 expected, a chunk ending at 2048 cuts the link with no answer,
        // and that chunk is not stored.
        if (options.dropDuringTransfer && !dropTransferFired && 2 * (updData.size() + r.payload.size()) >= updExpected) {
            dropTransferFired = true;
            current->cut = true;
            return;
        }
        updData += r.payload;
        a.ok();
    });
    addRequest("fwud_end", [this](const SimRequest &r, SimAnswer &a) {
        if (!updProgramming) {
            a.err(kBadArgs, QStringLiteral("state"));
            return;
        }
        // The count and CRC are checked against every byte received. A mismatch with either the
        // received or the announced size, a CRC mismatch, or the verify fault all end the transfer
        // with a crc error.
        const auto n = wholeNumber(r.args.value(0), kUpdateZone);
        if (r.args.size() != 2 || !n || !isCrcText(r.args.at(1))) {
            a.err(kBadArgs, QStringLiteral("args"));
            return;
        }
        // The verify delay is set before the checks, so both success and failure answers are
        // delayed.
        current->delayMs = kUpdateVerifyMs;
        if (*n != updData.size() || *n != updExpected || crcText(Crc32::of(updData)) != r.args.at(1) || failVerify()) {
            abortUpdate();
            a.err(QStringLiteral("crc"));
            return;
        }
        // The image is copied into updReady before abortUpdate ends the transfer state.
        updReady = updData;
        abortUpdate();
        a.ok();
    });
    addRequest("fwud_abort", [this](const SimRequest &, SimAnswer &a) {
        abortUpdate();
        a.ok();
    });
}

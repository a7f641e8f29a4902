// SPDX-License-Identifier: MIT
// Fuzz entry point of the protocol v2 receive path: arbitrary bytes, cut into
// chunks whose sizes come from the first bytes, go into a V2Link that has a
// request pending, and each line of them into the line parser. The link must
// never crash, and the pending request must always end, at the latest by its
// time limit.
#include "apperror.h"
#include "detachedtask.h"
#include "fuzzsupport.h"
#include "scriptedtransport.h"
#include "v2link.h"
#include "virtualclock.h"

#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr qsizetype kHeader = 4;

void parseLines(const QByteArray &bytes)
{
    for (const QByteArray &line : bytes.split('\n'))
        parseV2Line(line);
}

// Runs the bytes through a link with one request pending; false if the request
// never ended.
bool receive(const QByteArray &header, const QByteArray &bytes)
{
    VirtualClock clock;
    auto transport = std::make_shared<ScriptedTransport>();
    clock.run(transport->open());
    auto link = std::make_shared<V2Link>(transport, clock);
    qsizetype fields = 0;
    link->onEvent([&fields](const QString &, const V2Fields &event) { fields += event.size(); });

    auto ended = std::make_shared<bool>(false);
    startDetached(
        [](V2LinkPtr link, std::shared_ptr<bool> ended) -> QCoro::Task<> {
            try {
                const QList<V2Arg> args{QStringLiteral("P"), 0, 256};
                co_await link->request(QStringLiteral("metr_read"), args);
            } catch (const AppError &) {
            }
            *ended = true;
        }(link, ended));
    clock.advance(0);

    qsizetype pos = 0;
    for (qsizetype i = 0; pos < bytes.size(); ++i) {
        const qsizetype chunk = 1 + quint8(header.at(i % header.size()));
        transport->feed(bytes.mid(pos, chunk));
        pos += chunk;
    }
    // Time-out, quiet wait and the wake-ups, in virtual time.
    clock.advance(10000);
    link->dispose();
    clock.advance(0);
    return *ended;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzApplication();
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    parseLines(input);
    const QByteArray header = input.size() >= kHeader ? input.first(kHeader) : QByteArray(1, '\x3f');
    if (!receive(header, input.mid(std::min(kHeader, input.size()))))
        std::abort();
    return 0;
}

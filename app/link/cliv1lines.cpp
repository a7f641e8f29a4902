// SPDX-License-Identifier: MIT
#include "cliv1lines.h"

#include <QRegularExpression>
#include <limits>

namespace {

// Anchored at both ends of the line; \d and \s are ASCII only.
QRegularExpression wholeLine(const char *pattern)
{
    // The pattern is anchored at both ends, so a line that holds more than the pattern does not
    // match.
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)));
}

const QRegularExpression &appBanner()
{
    // The "v" may be followed by a dot and spaces; the capture is the single run of non-space
    // characters that ends the line. A banner ending in "v. 1.2" captures "1.2".
    static const QRegularExpression re = wholeLine(R"(Qor VgCli v\.?\s*(\S+))");
    return re;
}

const QRegularExpression &bootBanner()
{
    static const QRegularExpression re = wholeLine(R"(bootloader v\.?\s*(\S+))");
    return re;
}

const QRegularExpression &readingLine()
{
    static const QRegularExpression re = wholeLine(R"(c (\d+))");
    return re;
}

} // namespace

std::optional<LiveEvent> parseV1Reading(const QString &line)
{
    // "nc" has no raw value; 0 fills the value slot.
    if (line == QLatin1String("nc"))
        return LiveEvent{LiveEvent::Kind::NoContact, 0, std::nullopt, std::nullopt};
    const auto match = readingLine().match(line);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong raw = match.captured(1).toLongLong(&ok);
    // Digits that overflow qlonglong make toLongLong fail, and both that case and a value above
    // int's maximum become int's maximum. "c 3000000000" gives 2147483647.
    const int clamped = ok ? int(std::min<qlonglong>(raw, std::numeric_limits<int>::max())) : std::numeric_limits<int>::max();
    return LiveEvent{LiveEvent::Kind::Value, clamped, std::nullopt, std::nullopt};
}

std::optional<DeviceIdentity> parseV1Banner(const QString &line)
{
    DeviceIdentity identity;
    // The application banner is tried first. Only the mode and one version are filled; identify()
    // adds the rest.
    if (const auto app = appBanner().match(line); app.hasMatch()) {
        identity.mode = QStringLiteral("app");
        identity.cliVersion = app.captured(1);
    } else if (const auto boot = bootBanner().match(line); boot.hasMatch()) {
        identity.mode = QStringLiteral("bootloader");
        identity.bootVersion = boot.captured(1);
    } else {
        return std::nullopt;
    }
    return identity;
}

// SPDX-License-Identifier: MIT
#include "simoptions.h"

#include "localization.h"

#include <QRegularExpression>
#include <functional>
#include <stdexcept>

namespace {

// Every parse error ends here. The message is looked up by key, with the named values filled in,
// and thrown as std::invalid_argument, which is what SimOptions::parse promises its callers.
[[noreturn]] void fail(const QString &key, const QVariantMap &vars)
{
    throw std::invalid_argument(translate(key, vars).toStdString());
}

// Reports a switch whose value failed its check, quoting both the switch name and the value
// exactly as given.
[[noreturn]] void badValue(const QString &option, const QString &value)
{
    fail(QStringLiteral("vgsim.err.badValue"), {{QStringLiteral("option"), option}, {QStringLiteral("value"), value}});
}

// The pattern is compiled anew on each call. Only the anchors in the pattern make the whole value
// match, so every caller passes a pattern that begins with ^ and ends with $.
bool matches(const QString &value, const char *pattern)
{
    return QRegularExpression(QString::fromLatin1(pattern)).match(value).hasMatch();
}

// Reads a whole number in min..max, both ends included. The digit pattern refuses forms that
// toLongLong would accept, such as a sign: "+5" and "-5" fail even where the range would allow
// them. Example: --max-chunk 8 reads as 8, but 8 is below 16, so it is refused.
qint64 number(const QString &option, const QString &value, qint64 min, qint64 max)
{
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    if (!ok || !matches(value, "^[0-9]+$") || n < min || n > max)
        badValue(option, value);
    return n;
}

// Returns the value unchanged when it matches, so a setter can assign the result directly.
QString checked(const QString &option, const QString &value, const char *pattern)
{
    if (!matches(value, pattern))
        badValue(option, value);
    return value;
}

} // namespace

// Each argument is a flag, a switch with "=value" in the same argument, or a switch that takes the
// next argument as its value. A repeated switch keeps its last value. The first error throws, so
// callers never get partly filled options.
SimOptions SimOptions::parse(const QStringList &arguments)
{
    // Starts from the struct's defaults, so only the switches given change anything.
    SimOptions o;
    using Setter = std::function<void(const QString &option, const QString &value)>;
    // Switches that take a value.
    const QHash<QString, Setter> valued = {
        {QStringLiteral("--firmware"),
         [&](const QString &opt, const QString &v) {
             // Only these three exact spellings are accepted: "v1" selects the command-line-only
             // firmware, and any other case or spelling is refused.
             if (v == u"v2")
                 o.firmware = Firmware::V2;
             else if (v == u"v1")
                 o.firmware = Firmware::CommandLineOnly;
             else if (v == u"bootloader")
                 o.firmware = Firmware::Bootloader;
             else
                 badValue(opt, v);
         }},
        {QStringLiteral("--model"), [&](const QString &opt, const QString &v) { o.model = checked(opt, v, "^VG-[0-9]+$"); }},
        {QStringLiteral("--serial"), [&](const QString &opt, const QString &v) { o.serialId = checked(opt, v, "^[0-9]{5}$"); }},
        {QStringLiteral("--fw-version"), [&](const QString &opt, const QString &v) { o.fwVersion = checked(opt, v, "^[0-9]+(\\.[0-9]+)+$"); }},
        {QStringLiteral("--boot-version"), [&](const QString &opt, const QString &v) { o.bootVersion = checked(opt, v, "^[0-9]+(\\.[0-9]+)+$"); }},
        {QStringLiteral("--hw-version"), [&](const QString &opt, const QString &v) { o.hwVersion = checked(opt, v, "^[0-9]+\\.[0-9]+$"); }},
        {QStringLiteral("--lang"), [&](const QString &opt, const QString &v) { o.lang = checked(opt, v, "^(uk|en|ru)$"); }},
        {QStringLiteral("--max-chunk"), [&](const QString &opt, const QString &v) { o.maxChunk = int(number(opt, v, 16, 65536)); }},
        {QStringLiteral("--save-every"),
         [&](const QString &opt, const QString &v) {
             bool ok = false;
             const double seconds = v.toDouble(&ok);
             if (!ok || !matches(v, "^[0-9]+(\\.[0-9]+)?$") || seconds < 0.1 || seconds > 3600)
                 badValue(opt, v);
             o.saveEverySeconds = seconds;
         }},
        {QStringLiteral("--rate"),
         [&](const QString &opt, const QString &v) {
             // Same number form as --save-every. The strict lower bound excludes zero, so the live
             // rate is always positive.
             bool ok = false;
             const double rate = v.toDouble(&ok);
             if (!ok || !matches(v, "^[0-9]+(\\.[0-9]+)?$") || rate <= 0 || rate > 1000)
                 badValue(opt, v);
             o.liveRate = rate;
         }},
        {QStringLiteral("--storage"),
         [&](const QString &opt, const QString &v) {
             // Any non-empty path is taken as given. Only an empty value, as from "--storage=", is
             // refused.
             if (v.isEmpty())
                 badValue(opt, v);
             o.storageRoot = v;
         }},
        {QStringLiteral("--link"),
         [&](const QString &opt, const QString &v) {
             if (v.isEmpty())
                 badValue(opt, v);
             o.link = v;
         }},
        {QStringLiteral("--seed"), [&](const QString &opt, const QString &v) { o.seed = quint32(number(opt, v, 0, 0xFFFFFFFFll)); }},
        {QStringLiteral("--accessory"),
         [&](const QString &opt, const QString &v) {
             o.accessory = checked(opt, v, "^(periph_led|periph_light|periph_encoder|periph_uart|periph_emi|periph_pyro|periph_unknown|periph_fault)$");
         }},
        {QStringLiteral("--busy-probes"), [&](const QString &opt, const QString &v) { o.busyProbes = int(number(opt, v, 0, 1000)); }},
        {QStringLiteral("--corrupt-block"), [&](const QString &opt, const QString &v) { o.corruptBlock = int(number(opt, v, 1, 1000000)); }},
        {QStringLiteral("--drop-after"), [&](const QString &opt, const QString &v) { o.dropAfterRequests = int(number(opt, v, 0, 1000000)); }},
        {QStringLiteral("--bytes-per-second"), [&](const QString &opt, const QString &v) { o.bytesPerSecond = int(number(opt, v, 1, 100000000)); }},
        {QStringLiteral("--bad-verify"), [&](const QString &opt, const QString &v) { o.badVerify = int(number(opt, v, 0, 1000)); }},
        {QStringLiteral("--flash-ms"), [&](const QString &opt, const QString &v) { o.flashMs = int(number(opt, v, 0, 600000)); }},
        {QStringLiteral("--late-answer"), [&](const QString &opt, const QString &v) { o.lateAnswerMs = int(number(opt, v, 0, 600000)); }},
    };
    // Switches without a value.
    const QHash<QString, std::function<void()>> flags = {
        {QStringLiteral("--drop-during-transfer"), [&] { o.dropDuringTransfer = true; }},
        {QStringLiteral("--never-back"), [&] { o.neverBack = true; }},
        {QStringLiteral("--crlf"), [&] { o.crlf = true; }},
        {QStringLiteral("--events-between-rows"), [&] { o.eventsBetweenRows = true; }},
        {QStringLiteral("--memory-screen"), [&] { o.memoryScreenOpen = true; }},
        {QStringLiteral("--usb-drive"), [&] { o.usbDriveOn = true; }},
    };

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString option = arguments[i];
        std::optional<QString> inlineValue;
        // The split at "=" happens only for arguments that start with "--" and have at least one
        // name character before the "=". Example: "--seed=7" becomes option "--seed" with inline
        // value "7", while "--=x" stays whole and is reported as unknown.
        const qsizetype equals = option.indexOf(u'=');
        if (option.startsWith(u"--") && equals > 2) {
            inlineValue = option.mid(equals + 1);
            option.truncate(equals);
        }
        // A flag written with a value, such as "--crlf=1", is refused, with the inline value named
        // as the bad value.
        if (const auto flag = flags.constFind(option); flag != flags.constEnd()) {
            if (inlineValue)
                badValue(option, *inlineValue);
            (*flag)();
        } else if (const auto setter = valued.constFind(option); setter != valued.constEnd()) {
            // Without an inline value, the next argument is consumed as the value even if it
            // starts with "--". Only running off the end of the list counts as a missing value.
            // Example: "--seed --crlf" fails as a bad seed value.
            if (!inlineValue && i + 1 >= arguments.size())
                fail(QStringLiteral("vgsim.err.needsValue"), {{QStringLiteral("option"), option}});
            (*setter)(option, inlineValue ? *inlineValue : arguments[++i]);
        } else {
            // The message quotes the argument as typed, including any "=value" part, not the
            // shortened name.
            fail(QStringLiteral("vgsim.err.unknownOption"), {{QStringLiteral("option"), arguments[i]}});
        }
    }
    return o;
}

QString SimOptions::usage()
{
    return translate(QStringLiteral("vgsim.usage"));
}

// SPDX-License-Identifier: MIT
#include "cliarguments.h"

#include "firmwareserver.h"
#include "localization.h"
#include "paramsstore.h"
#include "settingkeys.h"
#include "tolerance.h"

#include <QFile>
#include <QRegularExpression>
#include <stdexcept>
#include <utility>

namespace {

// The command names: addOperand takes the first of these it meets as the command, and commandUsage
// treats a two-space line starting with one of them as an entry even after a blank line.
const QStringList kCommands{QStringLiteral("ports"),    QStringLiteral("info"),           QStringLiteral("live"),
                            QStringLiteral("parse"),    QStringLiteral("storage"),        QStringLiteral("plot"),
                            QStringLiteral("speed"),    QStringLiteral("probe"),          QStringLiteral("settings"),
                            QStringLiteral("clock"),    QStringLiteral("reset-settings"), QStringLiteral("erase"),
                            QStringLiteral("firmware"), QStringLiteral("report")};
// The storage subcommands, expected as the first operand after "storage" and moved into the
// subcommand by checkStorage.
const QStringList kStorageCommands{QStringLiteral("ls"), QStringLiteral("get"), QStringLiteral("export"),
                                   QStringLiteral("rm-record")};
// The gauge's parameters, settings and clock, each with subcommands.
const QMap<QString, QStringList> kGaugeSubcommands{
    {QStringLiteral("speed"), {QStringLiteral("list"), QStringLiteral("get"), QStringLiteral("set"), QStringLiteral("select")}},
    {QStringLiteral("probe"), {QStringLiteral("list"), QStringLiteral("select"), QStringLiteral("add"), QStringLiteral("delete")}},
    {QStringLiteral("settings"), {QStringLiteral("get"), QStringLiteral("set")}},
    {QStringLiteral("clock"), {QStringLiteral("get"), QStringLiteral("set")}},
};
// Commands that accept operands; for any other command, such as ports, info, live, erase or
// reset-settings, a further non-option argument fails as unexpected.
const QStringList kWithOperands{QStringLiteral("parse"), QStringLiteral("storage"), QStringLiteral("plot"), QStringLiteral("speed"),
                                QStringLiteral("probe"), QStringLiteral("settings"), QStringLiteral("clock"),
                                QStringLiteral("firmware"), QStringLiteral("report")};
const QStringList kFirmwareCommands{QStringLiteral("check"), QStringLiteral("download"), QStringLiteral("flash")};
// Kinds accepted by --kind, --section and the kind operand of storage ls and get; storage export
// narrows them to metr and b.
const QStringList kKinds{QStringLiteral("metr"), QStringLiteral("a"), QStringLiteral("b")};

// Every parse error leaves as std::invalid_argument carrying the already translated message,
// converted with toStdString.
[[noreturn]] void fail(const QString &message)
{
    throw std::invalid_argument(message.toStdString());
}

// The message follows whatever locale parse set from --lang before it began reading options.
[[noreturn]] void failKey(const char *key, const QVariantMap &vars = {})
{
    fail(translate(QString::fromLatin1(key), vars));
}

// Moves i onto the option's value so the parse loop steps past it; the value is taken as is, so
// "--out --json" makes "--json" the output name.
QString valueAfter(const QStringList &arguments, qsizetype &i)
{
    if (i + 1 >= arguments.size())
        failKey("cli.err.needsValue", {{QStringLiteral("option"), arguments[i]}});
    return arguments[++i];
}

// Any value the firmware server parser rejects fails with that value quoted in the message.
QUrl firmwareServerAfter(const QStringList &arguments, qsizetype &i)
{
    const QString text = valueAfter(arguments, i);
    const std::optional<QUrl> address = FirmwareServer::parseAddress(text);
    if (!address)
        failKey("fwsrv.badAddress", {{QStringLiteral("url"), text}});
    return *address;
}

// The option name is read before valueAfter moves i, so the message names the option rather than
// its value; matching is exact and case-sensitive.
QString choiceAfter(const QStringList &arguments, qsizetype &i, const QStringList &allowed)
{
    const QString option = arguments[i];
    const QString value = valueAfter(arguments, i);
    if (!allowed.contains(value))
        failKey("cli.err.choice", {{QStringLiteral("option"), option}, {QStringLiteral("allowed"), allowed.join(QLatin1Char('|'))}});
    return value;
}

// "VG-" followed by digits only: "VG-10" passes, while "vg-10" and "VG-" both fail.
QString modelAfter(const QStringList &arguments, qsizetype &i)
{
    static const QRegularExpression form(QStringLiteral("^VG-\\d+$"));
    const QString model = valueAfter(arguments, i);
    if (!form.match(model).hasMatch())
        failKey("cli.err.model", {{QStringLiteral("model"), model}});
    return model;
}

// A firmware version as the server lists it: numbers joined by dots.
QString checkedVersion(const QString &version)
{
    // "1.2.10" passes; "1.", ".1" and "v1.2" fail. A passing version is returned unchanged.
    static const QRegularExpression form(QStringLiteral("^\\d+(\\.\\d+)*$"));
    if (!form.match(version).hasMatch())
        failKey("cli.err.version", {{QStringLiteral("version"), version}});
    return version;
}

// WIDTHxHEIGHT, at least 200x100 pixels.
QSize imageSize(const QString &text)
{
    // At most five digits per side keeps toInt in range. A text that does not match gives an
    // invalid QSize whose negative sides fail the minimum test, so one message covers both a bad
    // form and a too small size: "1920x1080" passes, "199x100" fails.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
    const QRegularExpressionMatch match = form.match(text);
    const QSize size = match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize();
    if (size.width() < 200 || size.height() < 100)
        failKey("cli.err.size");
    return size;
}

// The command the arguments name, for messages: "storage export".
QString commandName(const CliArguments &parsed)
{
    return parsed.subcommand.isEmpty() ? parsed.command : parsed.command + QLatin1Char(' ') + parsed.subcommand;
}

// Both bounds are inclusive; callers pass 1 << 20 when they set no real upper limit.
void requireOperands(const CliArguments &parsed, qsizetype least, qsizetype most)
{
    const qsizetype n = parsed.operands.size();
    if (n < least || n > most)
        failKey("cli.err.operands", {{QStringLiteral("command"), commandName(parsed)}});
}

void requireKind(const QString &kind, const QStringList &allowed)
{
    if (!allowed.contains(kind))
        failKey("cli.err.kind", {{QStringLiteral("kind"), kind}, {QStringLiteral("allowed"), allowed.join(QLatin1Char('|'))}});
}

// Takes the storage subcommand off the operands, so the operands after it are counted and indexed
// from zero, then checks that subcommand's operands and which storage options may go with it.
void checkStorage(CliArguments &parsed)
{
    if (parsed.operands.isEmpty() || !kStorageCommands.contains(parsed.operands.first()))
        failKey("cli.err.storageCommand");
    parsed.subcommand = parsed.operands.takeFirst();
    // Exactly one source among --dir, --port and --demo: none, or any two together, fails.
    const int sources = int(!parsed.dir.isEmpty()) + int(!parsed.port.isEmpty()) + int(parsed.demo);
    if (sources != 1)
        failKey("cli.err.storageSource");

    const QString &sub = parsed.subcommand;
    const bool exporting = sub == QLatin1String("export");
    if (sub == QLatin1String("ls")) {
        requireOperands(parsed, 0, 2);
        if (parsed.operands.size() == 2)
            requireKind(parsed.operands[1], kKinds);
    } else if (sub == QLatin1String("get")) {
        requireOperands(parsed, 3, 3);
        requireKind(parsed.operands[1], kKinds);
    } else if (exporting) {
        // Export takes at least two operands, and the second must be metr or b; any number may
        // follow.
        requireOperands(parsed, 2, 1 << 20);
        requireKind(parsed.operands[1], {QStringLiteral("metr"), QStringLiteral("b")});
        // CSV output needs exactly three operands, so exactly one item after the kind.
        if (parsed.csv && parsed.operands.size() != 3)
            failKey("cli.err.csvOneFile");
        if (parsed.csv && !parsed.outDir.isEmpty())
            failKey("cli.err.optionWith", {{QStringLiteral("option"), QStringLiteral("--out-dir")}, {QStringLiteral("command"), QStringLiteral("--csv")}});
        // Exactly one of --out and --out-dir names the export target.
        if (int(!parsed.out.isEmpty()) + int(!parsed.outDir.isEmpty()) != 1)
            failKey("cli.err.exportTarget");
    } else {
        // This branch is rm-record, the only subcommand left: its third operand must read as a
        // whole number of at least 0, so "3" passes while "-1" and "x" fail, and --count is
        // required.
        requireOperands(parsed, 3, 3);
        bool ok = false;
        const int index = parsed.operands[2].toInt(&ok);
        if (!ok || index < 0)
            failKey("cli.err.index");
        if (!parsed.count)
            failKey("cli.err.needsCount");
    }
    // From here on, options are checked against the subcommand: --out only with get, which
    // requires it, and with export; --out-dir and --csv only with export; --count only with
    // rm-record.
    if (sub == QLatin1String("get") && parsed.out.isEmpty())
        failKey("cli.err.needsOut", {{QStringLiteral("command"), commandName(parsed)}});
    if (!parsed.out.isEmpty() && sub != QLatin1String("get") && !exporting)
        failKey("cli.err.optionWith", {{QStringLiteral("option"), QStringLiteral("--out")}, {QStringLiteral("command"), commandName(parsed)}});
    if ((!parsed.outDir.isEmpty() || parsed.csv) && !exporting)
        failKey("cli.err.optionWith", {{QStringLiteral("option"), parsed.csv ? QStringLiteral("--csv") : QStringLiteral("--out-dir")},
                                       {QStringLiteral("command"), commandName(parsed)}});
    if (parsed.count && sub != QLatin1String("rm-record"))
        failKey("cli.err.optionWith", {{QStringLiteral("option"), QStringLiteral("--count")}, {QStringLiteral("command"), commandName(parsed)}});
}

// A whole number of at least 0, spaces around it allowed, as decimal digits.
QString wholeOperand(const QString &text, const char *key)
{
    // Returns the number in plain decimal, so " 007 " becomes "7"; a negative or non-numeric text
    // fails with the message key the caller passes in.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 0)
        failKey(key);
    return QString::number(value);
}

// What a value of the key must be, for messages.
QString settingRule(const SettingKey &row)
{
    // The range feeds only the integer rules; enums list their values and booleans have a fixed
    // rule.
    const QVariantMap range{{QStringLiteral("min"), row.min}, {QStringLiteral("max"), row.max}};
    switch (row.kind) {
    case SettingKey::Kind::Enum:
        return translate(QStringLiteral("cli.rule.enum"), {{QStringLiteral("values"), row.values.join(QStringLiteral(", "))}});
    case SettingKey::Kind::Bool:
        return translate(QStringLiteral("cli.rule.bool"));
    case SettingKey::Kind::Int:
        break;
    }
    // Integer keys controlled in millimetres get a rule worded in hundredths; other integer keys
    // get the plain integer rule, both with the row's min and max.
    return translate(row.control == SettingKey::Control::Millimetres ? QStringLiteral("cli.rule.hundredths") : QStringLiteral("cli.rule.int"), range);
}

// KEY=VALUE operands, each key once.
QList<std::pair<QString, QString>> settingChanges(const QStringList &operands)
{
    QList<std::pair<QString, QString>> changes;
    QStringList keys;
    for (const QString &operand : operands) {
        // With no '=', indexOf gives -1 and left takes the whole operand, but the equals test
        // below still rejects it. "=5" fails for its empty key, "a = 5" gives key "a" and value
        // "5", and "a=" passes an empty value on to the settings check.
        const qsizetype equals = operand.indexOf(QLatin1Char('='));
        const QString key = operand.left(equals).trimmed();
        if (equals < 0 || key.isEmpty())
            failKey("cli.err.settingForm", {{QStringLiteral("argument"), operand}});
        // Keys are compared after trimming, so "a=1" and " a =2" count as the same key twice.
        if (keys.contains(key))
            failKey("cli.err.settingTwice", {{QStringLiteral("key"), key}});
        keys.append(key);
        changes.append({key, operand.mid(equals + 1).trimmed()});
    }
    // Values are checked with an empty current map, so nothing here is compared with the gauge's
    // present settings.
    if (const std::optional<QString> problem = CliArguments::settingsProblem(changes, {}))
        fail(*problem);
    return changes;
}

// The subcommand and its operands of speed, probe, settings and clock.
void checkGaugeCommand(CliArguments &parsed)
{
    // The caller only gets here for a command that has an entry in this map.
    const QStringList &allowed = kGaugeSubcommands[parsed.command];
    if (parsed.operands.isEmpty() || !allowed.contains(parsed.operands.first()))
        failKey("cli.err.subcommand", {{QStringLiteral("command"), parsed.command}, {QStringLiteral("allowed"), allowed.join(QLatin1Char('|'))}});
    parsed.subcommand = parsed.operands.takeFirst();
    const QString &sub = parsed.subcommand;
    QStringList &operands = parsed.operands;
    // The KEY=VALUE pairs are stored in settings; the operands themselves are left as typed.
    if (sub == QLatin1String("set") && parsed.command == QLatin1String("settings")) {
        requireOperands(parsed, 1, 1 << 20);
        parsed.settings = settingChanges(operands);
    } else if (sub == QLatin1String("set") && parsed.command == QLatin1String("speed")) {
        requireOperands(parsed, 1, 1);
        const std::optional<int> velocity = ParamsStore::readVelocity(operands[0]);
        if (!velocity)
            failKey("speed.range", {{QStringLiteral("min"), ParamsStore::kMinVelocity}, {QStringLiteral("max"), ParamsStore::kMaxVelocity}});
        operands[0] = QString::number(*velocity);
    } else if (sub == QLatin1String("select")) {
        requireOperands(parsed, 1, 1);
        operands[0] = wholeOperand(operands[0], parsed.command == QLatin1String("probe") ? "cli.err.index" : "cli.err.speedId");
    } else if (sub == QLatin1String("delete")) {
        requireOperands(parsed, 1, 1);
        operands[0] = wholeOperand(operands[0], "cli.err.index");
    } else if (sub == QLatin1String("add")) {
        requireOperands(parsed, 2, 2);
        operands[0] = wholeOperand(operands[0], "cli.err.probeType");
        const std::optional<int> serial = ParamsStore::readProbeSerial(operands[1]);
        if (!serial)
            failKey("probe.snInvalid", {{QStringLiteral("max"), ParamsStore::kMaxProbeSerial}});
        operands[1] = QString::number(*serial);
    } else {
        requireOperands(parsed, 0, 0);
    }
}

void failOptionWith(const QString &option, const CliArguments &parsed)
{
    failKey("cli.err.optionWith", {{QStringLiteral("option"), option}, {QStringLiteral("command"), commandName(parsed)}});
}

// firmware check [--model] [SOURCE]; download VERSION --out FILE [--model];
// flash FILE|--release VERSION SOURCE [--yes].
CliArguments checkFirmware(CliArguments &parsed)
{
    // Takes the firmware subcommand off the operands, rejects options that belong only to other
    // commands, then checks each subcommand's operands, options and gauge source.
    if (parsed.operands.isEmpty() || !kFirmwareCommands.contains(parsed.operands.first()))
        failKey("cli.err.subcommand", {{QStringLiteral("command"), parsed.command}, {QStringLiteral("allowed"), kFirmwareCommands.join(QLatin1Char('|'))}});
    parsed.subcommand = parsed.operands.takeFirst();
    const QString &sub = parsed.subcommand;
    const bool flash = sub == QLatin1String("flash");
    const bool download = sub == QLatin1String("download");
    // A gauge source is either --demo or --port; --dir is not one here.
    const bool source = parsed.demo || !parsed.port.isEmpty();
    // confirmSn is tested with isNull, so "--confirm-sn" given with an empty value still counts as
    // given.
    if (!parsed.dir.isEmpty() || !parsed.outDir.isEmpty() || parsed.csv || parsed.count || !parsed.kind.isEmpty() || !parsed.confirmSn.isNull())
        failKey("cli.err.firmwareOption");
    if (!parsed.out.isEmpty() && !download)
        failOptionWith(QStringLiteral("--out"), parsed);
    if (!parsed.model.isEmpty() && flash)
        failOptionWith(QStringLiteral("--model"), parsed);
    if (!parsed.release.isEmpty() && !flash)
        failOptionWith(QStringLiteral("--release"), parsed);
    if (parsed.yes && !flash)
        failOptionWith(QStringLiteral("--yes"), parsed);
    // Download fetches one version to the --out file and needs no gauge, so naming --demo or
    // --port is an error.
    if (download) {
        requireOperands(parsed, 1, 1);
        checkedVersion(parsed.operands.first());
        if (parsed.out.isEmpty())
            failKey("cli.err.needsOut", {{QStringLiteral("command"), commandName(parsed)}});
        if (source)
            failOptionWith(parsed.demo ? QStringLiteral("--demo") : QStringLiteral("--port"), parsed);
    } else if (flash) {
        requireOperands(parsed, 0, 1);
        if (parsed.operands.isEmpty() == parsed.release.isEmpty())
            failKey("cli.err.flashImage");
        if (!source)
            failKey("cli.err.needsPort", {{QStringLiteral("command"), commandName(parsed)}});
    } else {
        requireOperands(parsed, 0, 0);
    }
    return parsed;
}

// A thickness in millimetres ("9.5" or "9,5"), as the limits' fields read it.
double millimetresAfter(const QStringList &arguments, qsizetype &i)
{
    // Tolerance::parseLimit yields hundredths of a millimetre, so "9,5" becomes 950 and then 9.5.
    const QString option = arguments[i];
    const QString value = valueAfter(arguments, i);
    const std::optional<int> hundredths = Tolerance::parseLimit(value);
    if (!hundredths)
        failKey("cli.err.millimetres", {{QStringLiteral("option"), option}, {QStringLiteral("value"), value}});
    return *hundredths / 100.0;
}

// The options only a report takes; answers whether `argument` was one of them.
bool readReportOption(CliArguments &parsed, const QStringList &arguments, qsizetype &i)
{
    // choiceAfter restricts --table and --paper to the listed words before they are converted.
    // --project and --section go into the arguments, not the report options, but are still
    // report-only options.
    const QString &argument = arguments[i];
    report::ReportOptions &options = parsed.report;
    if (argument == QLatin1String("--title"))
        options.title = valueAfter(arguments, i);
    else if (argument == QLatin1String("--object"))
        options.object = valueAfter(arguments, i);
    else if (argument == QLatin1String("--inspector"))
        options.inspector = valueAfter(arguments, i);
    else if (argument == QLatin1String("--org"))
        options.organisation = valueAfter(arguments, i);
    else if (argument == QLatin1String("--nominal"))
        options.nominalMm = millimetresAfter(arguments, i);
    else if (argument == QLatin1String("--min"))
        options.minimumMm = millimetresAfter(arguments, i);
    else if (argument == QLatin1String("--table"))
        options.table = *report::tableModeFromText(choiceAfter(arguments, i, {QStringLiteral("all"), QStringLiteral("outside"), QStringLiteral("none")}));
    else if (argument == QLatin1String("--paper"))
        options.paper = *report::paperFromText(choiceAfter(arguments, i, {QStringLiteral("a4"), QStringLiteral("letter")}));
    else if (argument == QLatin1String("--project"))
        parsed.project = valueAfter(arguments, i);
    else if (argument == QLatin1String("--section"))
        parsed.section = choiceAfter(arguments, i, kKinds);
    else
        return false;
    // The parse loop records the first option accepted here, so it can name it if the command is
    // not report.
    return true;
}

// report FILE... or report --project P --section S with one of --dir, --port, --demo;
// --out always.
CliArguments checkReport(CliArguments &parsed)
{
    // Two forms: files named as operands with no source, or --project with --section, no operands
    // and exactly one source, where --kind is refused. Either way --min may not exceed --nominal:
    // --nominal 10 --min 9,5 passes, --min 11 fails.
    if (parsed.out.isEmpty())
        failKey("cli.err.needsOut", {{QStringLiteral("command"), parsed.command}});
    if (!parsed.outDir.isEmpty() || parsed.csv || parsed.count)
        failOptionWith(!parsed.outDir.isEmpty() ? QStringLiteral("--out-dir") : parsed.csv ? QStringLiteral("--csv") : QStringLiteral("--count"), parsed);
    const int sources = int(!parsed.dir.isEmpty()) + int(!parsed.port.isEmpty()) + int(parsed.demo);
    if (parsed.project.isEmpty() && parsed.section.isEmpty()) {
        requireOperands(parsed, 1, 1 << 20);
        if (sources != 0)
            failKey("cli.err.reportFiles");
    } else {
        if (parsed.project.isEmpty() || parsed.section.isEmpty() || !parsed.operands.isEmpty())
            failKey("cli.err.reportSection");
        if (sources != 1)
            failKey("cli.err.reportSource");
        if (!parsed.kind.isEmpty())
            failOptionWith(QStringLiteral("--kind"), parsed);
    }
    const report::ReportOptions &options = parsed.report;
    if (options.nominalMm && options.minimumMm && *options.minimumMm > *options.nominalMm)
        failKey("cli.err.minAboveNominal");
    // The report's language is whatever --lang gave, which may be empty.
    parsed.report.language = parsed.lang;
    return parsed;
}

CliArguments checkPlot(CliArguments &parsed)
{
    // Plot reads one file and writes --out; it takes no gauge source and no storage options.
    requireOperands(parsed, 1, 1);
    if (parsed.out.isEmpty())
        failKey("cli.err.needsOut", {{QStringLiteral("command"), parsed.command}});
    if (parsed.demo || !parsed.port.isEmpty() || !parsed.dir.isEmpty() || !parsed.outDir.isEmpty() || parsed.csv || parsed.count)
        failKey("cli.err.plotAlone");
    return parsed;
}

qsizetype indentOf(const QString &line)
{
    // Counts leading spaces only; a tab ends the count.
    qsizetype n = 0;
    while (n < line.size() && line[n] == u' ')
        ++n;
    return n;
}

// The usage's first line, then of each section its heading and the lines about
// `command`, in the usage's own layout, which every language keeps: a section is a
// heading at the left margin over entries; an entry starts two spaces in with the
// command's name (or, among the options, with a dash) and goes on in lines indented
// deeper; a note two spaces in after a blank line belongs to the entries above it.
QString commandUsage(const QString &usage, const QString &command)
{
    // heading gathers the current section's heading lines; headingShown tells whether they have
    // been printed; entryKept tells whether the last entry concerns the command; blockKept decides
    // whether the lines of the current block are printed. With command "live", "  info ..." and
    // its deeper lines are dropped, while "  live ..." and its deeper lines are printed under
    // their section's heading.
    enum class Block { Heading, Entry, Note };
    const QStringList lines = usage.split(QLatin1Char('\n'));
    // split always yields at least one element, so the usage's first line is always kept.
    QStringList kept{lines.first()};
    QStringList heading;
    Block block = Block::Heading;
    bool headingShown = false;
    bool entryKept = false;
    bool blockKept = false;
    bool afterBlank = false;
    for (const QString &line : lines.mid(1)) {
        if (line.isEmpty()) {
            afterBlank = true;
            continue;
        }
        const qsizetype indent = indentOf(line);
        // A blank line is remembered only until the next non-empty line and consumed there.
        const bool blank = std::exchange(afterBlank, false);
        // A heading directly under another heading with no blank line between extends it; any
        // other heading starts afresh, and nothing under it has been printed yet.
        if (indent == 0) {
            if (block != Block::Heading || blank)
                heading.clear();
            heading.append(line);
            block = Block::Heading;
            headingShown = false;
            entryKept = false;
            continue;
        }
        // A two-space line starts a block unless it carries on a note without a blank line. It is
        // an entry if it starts with a dash, starts with a command name, or follows no blank line;
        // otherwise it is a note, which keeps the previous entry's decision. Option entries are
        // always kept.
        if (indent == 2 && !(block == Block::Note && !blank)) {
            const QString word = line.mid(2).section(QLatin1Char(' '), 0, 0);
            const bool entry = word.startsWith(QLatin1Char('-')) || kCommands.contains(word) || !blank;
            block = entry ? Block::Entry : Block::Note;
            if (entry)
                entryKept = word == command || word.startsWith(QLatin1Char('-'));
            blockKept = entryKept;
        }
        // Lines indented deeper, and lines continuing a note, follow the decision made for their
        // block.
        if (!blockKept)
            continue;
        // A blank line goes before the first printed line of each section and wherever the source
        // had one. The heading is printed only when something beneath it is, so sections with
        // nothing for the command vanish.
        if (!headingShown || blank)
            kept.append(QString());
        if (!headingShown)
            kept += heading;
        headingShown = true;
        kept.append(line);
    }
    return kept.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The command, or one of its operands.
void addOperand(CliArguments &parsed, const QString &argument, const QByteArray &native)
{
    // The first known command word becomes the command; any non-option argument before it fails.
    // After that, a command word counts as an ordinary operand.
    if (parsed.command.isEmpty() && kCommands.contains(argument)) {
        parsed.command = argument;
    } else if (!parsed.command.isEmpty() && kWithOperands.contains(parsed.command)) {
        // For parse, plot and firmware, file holds the bytes of the last operand; for report,
        // files gets every operand's bytes in order.
        parsed.operands.append(argument);
        // A name that is not valid in the system's encoding opens only as its own bytes.
        if (parsed.command == QLatin1String("parse") || parsed.command == QLatin1String("plot")
            || parsed.command == QLatin1String("firmware"))
            parsed.file = native;
        if (parsed.command == QLatin1String("report"))
            parsed.files.append(native);
    } else {
        failKey("cli.err.unexpected", {{QStringLiteral("argument"), argument}});
    }
}

// The arguments with every --option=value before a "--" split in two, and where
// the options end: at the "--", or past the last argument.
std::pair<QByteArrayList, qsizetype> splitOptionValues(const QByteArrayList &given)
{
    // "--out=a.png" becomes "--out" and "a.png"; only the first '=' splits, so "--x=a=b" gives
    // "a=b" as the value. "--=x", single-dash options and anything after "--" stay whole. The "--"
    // stays in the list, and the returned index points at it.
    QByteArrayList split;
    qsizetype optionsEnd = -1;
    for (const QByteArray &argument : given) {
        const qsizetype equals = argument.indexOf('=');
        if (optionsEnd < 0 && argument == "--") {
            optionsEnd = split.size();
        } else if (optionsEnd < 0 && argument.startsWith("--") && equals > 2) {
            split.append(argument.left(equals));
            split.append(argument.mid(equals + 1));
            continue;
        }
        split.append(argument);
    }
    return {split, optionsEnd < 0 ? split.size() : optionsEnd};
}

} // namespace

// Argument 0 is skipped as the program's name. Splitting first keeps the decoded list and the
// native byte list index for index, so each operand can be passed on as its own bytes.
CliArguments CliArguments::parse(const QByteArrayList &given)
{
    const auto [native, optionsEnd] = splitOptionValues(given);
    QStringList arguments;
    for (const QByteArray &argument : native)
        arguments.append(QFile::decodeName(argument));
    // Every message, the usage ones included, in the language asked for.
    const qsizetype lang = arguments.indexOf(QStringLiteral("--lang"));
    // --lang is found ahead of the main loop so that even errors about earlier arguments come out
    // in that language; an unknown language is left to choiceAfter to reject.
    if (lang > 0 && lang + 1 < optionsEnd && Localization::languages().contains(arguments[lang + 1]))
        setLocale(arguments[lang + 1]);
    CliArguments parsed;
    QString reportOption; // the first option given that only a report takes
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // A lone "-" is an operand. Before "--", anything else starting with a dash is an option,
        // so an operand such as "-5" has to come after "--".
        const bool option = i < optionsEnd && argument.startsWith(QLatin1Char('-')) && argument != QLatin1String("-");
        // The "--" marker itself is dropped.
        if (i == optionsEnd) {
            continue;
        } else if (!option) {
            addOperand(parsed, argument, native[i]);
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            parsed.help = true;
        } else if (argument == QLatin1String("--version")) {
            parsed.programVersion = true;
        } else if (argument == QLatin1String("--demo")) {
            parsed.demo = true;
        } else if (argument == QLatin1String("--json")) {
            parsed.json = true;
        } else if (argument == QLatin1String("--csv")) {
            parsed.csv = true;
        } else if (argument == QLatin1String("--yes")) {
            parsed.yes = true;
        } else if (argument == QLatin1String("--model")) {
            parsed.model = modelAfter(arguments, i);
        } else if (argument == QLatin1String("--release")) {
            parsed.release = checkedVersion(valueAfter(arguments, i));
        } else if (argument == QLatin1String("--port")) {
            parsed.port = valueAfter(arguments, i);
        } else if (argument == QLatin1String("--dir")) {
            parsed.dir = valueAfter(arguments, i);
        } else if (argument == QLatin1String("--out")) {
            parsed.out = valueAfter(arguments, i);
        } else if (argument == QLatin1String("--record")) {
            parsed.record = valueAfter(arguments, i);
        } else if (argument == QLatin1String("--firmware-server")) {
            parsed.firmwareServer = firmwareServerAfter(arguments, i);
        } else if (argument == QLatin1String("--confirm-sn")) {
            parsed.confirmSn = valueAfter(arguments, i);
        } else if (argument == QLatin1String("--out-dir")) {
            parsed.outDir = valueAfter(arguments, i);
        } else if (argument == QLatin1String("--kind")) {
            parsed.kind = valueAfter(arguments, i);
            requireKind(parsed.kind, kKinds);
        } else if (argument == QLatin1String("--size")) {
            parsed.size = imageSize(valueAfter(arguments, i));
        } else if (argument == QLatin1String("--theme")) {
            parsed.dark = choiceAfter(arguments, i, {QStringLiteral("light"), QStringLiteral("dark")}) == QLatin1String("dark");
        } else if (argument == QLatin1String("--lang")) {
            parsed.lang = choiceAfter(arguments, i, Localization::languages());
        } else if (const QString given = argument; readReportOption(parsed, arguments, i)) {
            if (reportOption.isEmpty())
                reportOption = given;
        } else if (argument == QLatin1String("--count")) {
            // --count must read as a whole number of at least 1: "0" and "x" fail.
            bool ok = false;
            const int count = valueAfter(arguments, i).toInt(&ok);
            if (!ok || count < 1)
                failKey("cli.err.count");
            parsed.count = count;
        } else {
            failKey("cli.err.unknownOption", {{QStringLiteral("option"), argument}});
        }
    }
    // --help and --version skip every later check, even when no command was given.
    if (parsed.help || parsed.programVersion)
        return parsed;
    if (parsed.command.isEmpty())
        failKey("cli.err.noCommand");
    // --demo and --port exclude each other for every command.
    if (parsed.demo && !parsed.port.isEmpty())
        failKey("cli.err.portOrDemo");
    const bool plot = parsed.command == QLatin1String("plot");
    const bool report = parsed.command == QLatin1String("report");
    // --size and --theme go only with plot, and --lang only with plot or report; the message names
    // the first of these, in that order.
    if (!plot && (!parsed.size.isEmpty() || parsed.dark || (!report && !parsed.lang.isEmpty()))) {
        const QString option = !parsed.size.isEmpty() ? QStringLiteral("--size") : parsed.dark ? QStringLiteral("--theme") : QStringLiteral("--lang");
        failKey("cli.err.optionWith", {{QStringLiteral("option"), option}, {QStringLiteral("command"), parsed.command}});
    }
    if (!report && !reportOption.isEmpty())
        failKey("cli.err.optionWith", {{QStringLiteral("option"), reportOption}, {QStringLiteral("command"), parsed.command}});
    if (!parsed.record.isEmpty() && parsed.command != QLatin1String("live"))
        failKey("cli.err.optionWith", {{QStringLiteral("option"), QStringLiteral("--record")}, {QStringLiteral("command"), parsed.command}});
    if (parsed.command != QLatin1String("firmware") && (!parsed.model.isEmpty() || !parsed.release.isEmpty() || parsed.yes))
        failKey("cli.err.firmwareOnly");
    // storage, plot, report and firmware each have their own checker and return early; the checks
    // below cover the rest.
    if (parsed.command == QLatin1String("storage")) {
        checkStorage(parsed);
        return parsed;
    }
    if (plot)
        return checkPlot(parsed);
    if (report)
        return checkReport(parsed);
    if (parsed.command == QLatin1String("firmware"))
        return checkFirmware(parsed);
    // None of the remaining commands takes --dir, --out, --out-dir or --csv.
    if (!parsed.dir.isEmpty() || !parsed.out.isEmpty() || !parsed.outDir.isEmpty() || parsed.csv)
        failKey("cli.err.storageOption");
    if (!parsed.kind.isEmpty() && parsed.command != QLatin1String("parse"))
        failKey("cli.err.optionWith", {{QStringLiteral("option"), QStringLiteral("--kind")}, {QStringLiteral("command"), parsed.command}});
    // Parse reads one file offline: no gauge source and no --count.
    if (parsed.command == QLatin1String("parse")) {
        requireOperands(parsed, 1, 1);
        if (parsed.demo || !parsed.port.isEmpty() || parsed.count)
            failKey("cli.err.parseAlone");
        return parsed;
    }
    // Every remaining command except ports needs --port or --demo.
    if (parsed.command != QLatin1String("ports") && parsed.port.isEmpty() && !parsed.demo)
        failKey("cli.err.needsPort", {{QStringLiteral("command"), parsed.command}});
    if (parsed.count && parsed.command != QLatin1String("live"))
        failKey("cli.err.countWithLive");
    // The commands that wipe the gauge's data or settings go ahead only on its typed serial number.
    const bool wipes = parsed.command == QLatin1String("erase") || parsed.command == QLatin1String("reset-settings");
    // --confirm-sn is refused with any other command. For a wipe it must hold something other than
    // spaces, so "--confirm-sn ' '" fails.
    if (!parsed.confirmSn.isNull() && !wipes)
        failKey("cli.err.optionWith", {{QStringLiteral("option"), QStringLiteral("--confirm-sn")}, {QStringLiteral("command"), parsed.command}});
    if (wipes && parsed.confirmSn.trimmed().isEmpty())
        failKey("cli.err.needsConfirmSn", {{QStringLiteral("command"), parsed.command}});
    // speed, probe, settings and clock then have their subcommand and operands checked.
    if (kGaugeSubcommands.contains(parsed.command))
        checkGaugeCommand(parsed);
    return parsed;
}

// Returns nothing when the changes pass, otherwise one translated message. If a key is given
// twice, the later value is the one checked. The current values go to checkSettings so it can
// compare the changes with them.
std::optional<QString> CliArguments::settingsProblem(const QList<std::pair<QString, QString>> &changes, const QVariantMap &current)
{
    QVariantMap changed;
    for (const auto &[key, value] : changes)
        changed.insert(key, value);
    const std::optional<QString> key = checkSettings(changed, current);
    if (!key)
        return std::nullopt;
    // An unknown key gets a message that lists every key settingKeys knows.
    const SettingKey *row = findSettingKey(*key);
    if (!row) {
        QStringList keys;
        for (const SettingKey &known : settingKeys())
            keys.append(known.key);
        return translate(QStringLiteral("cli.err.settingKey"), {{QStringLiteral("key"), *key}, {QStringLiteral("keys"), keys.join(QStringLiteral(", "))}});
    }
    // A valid value that checkSettings still reports puts the limits in the wrong order.
    const QString rule = isValidSetting(*key, changed.value(*key).toString()) ? translate(QStringLiteral("cli.rule.order")) : settingRule(*row);
    return translate(QStringLiteral("cli.err.setting"), {{QStringLiteral("key"), *key}, {QStringLiteral("reason"), rule}});
}

QString CliArguments::usage(const QString &command)
{
    // The full usage is three translated texts joined; an empty command returns all of it, any
    // other is filtered by commandUsage.
    const QString usage = translate(QStringLiteral("cli.usage")) + translate(QStringLiteral("cli.usage.plot"))
                          + translate(QStringLiteral("cli.usage.report"));
    return command.isEmpty() ? usage : commandUsage(usage, command);
}

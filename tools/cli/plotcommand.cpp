/*
 * Renders a measurement file to a PNG image for the plot command, on its own outside the program's
 * session. requested spots the command in argv, run sets up an offscreen GUI application and the
 * locale, parse reads the options from the third argument on, and plot reads the file, picks its
 * kind, builds the chart through chartOf and writes the image. Parse errors end with status 2 and
 * a hint to the help, read, draw and write failures with 1, success and help with 0.
 */
#include "plotcommand.h"

#include "ascan.h"
#include "ascanchart.h"
#include "bscan.h"
#include "bscanchart.h"
#include "filekind.h"
#include "formaterrors.h"
#include "localization.h"
#include "pointschart.h"
#include "pointsfile.h"

#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

// Width used when no --size is given; the chart's own height is kept.
constexpr int kDefaultWidth = 1100;
// Smallest accepted size; either side below it is a usage error.
const QSize kLeastSize(200, 100);

void printError(const QString &text)
{
    std::fputs(qUtf8Printable(text + QLatin1Char('\n')), stderr);
}

[[noreturn]] void failKey(const char *key, const QVariantMap &vars = {})
{
    throw std::invalid_argument(translate(QString::fromLatin1(key), vars).toStdString());
}

// Consumes the option's value by advancing i past it, so the caller's loop goes on after the pair;
// an empty allowed list takes any value, as for --out.
QString choice(const QStringList &arguments, qsizetype &i, const QStringList &allowed)
{
    const QString option = arguments[i];
    if (i + 1 >= arguments.size())
        failKey("cli.err.needsValue", {{QStringLiteral("option"), option}});
    const QString value = arguments[++i];
    if (!allowed.isEmpty() && !allowed.contains(value))
        failKey("cli.err.choice", {{QStringLiteral("option"), option}, {QStringLiteral("allowed"), allowed.join(QLatin1Char('|'))}});
    return value;
}

QSize parseSize(const QString &text)
{
    // Five digits at most per side keeps toInt in range; "800x600" gives 800 by 600, while
    // "150x600" or "800X600" fail, the latter as a non-match whose invalid QSize has sides of -1.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
    const QRegularExpressionMatch match = form.match(text);
    const QSize size = match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize();
    if (size.width() < kLeastSize.width() || size.height() < kLeastSize.height())
        failKey("cli.err.size");
    return size;
}

void printWarnings(const QList<ParseWarning> &warnings)
{
    for (const ParseWarning &warning : warnings) {
        // Empty-file warnings are not printed; the others print their label, followed by their
        // text after a colon when there is any.
        if (warning.code != ParseCode::Empty)
            printError(warning.text.isEmpty() ? warning.label() : warning.label() + QStringLiteral(": ") + warning.text);
    }
}

// The file's chart; nothing when the file is no measurement file of that kind.
// Throws AppError with the empty-state text when there is nothing to draw.
std::unique_ptr<FileChart> chartOf(const QString &kind, const QByteArray &bytes, const ChartTheme &theme)
{
    const auto nothingToDraw = [](const char *key) { return AppError(translate(QString::fromLatin1(key))); };
    if (kind == QLatin1String("a")) {
        AScan scan;
        try {
            // A FormatError means the bytes are no A-scan, which plot reports as no measurement
            // file.
            scan = parseAScan(bytes);
        } catch (const FormatError &) {
            return nullptr;
        }
        // marked is true when no bad-marker warning came up.
        const bool marked = std::none_of(scan.warnings.begin(), scan.warnings.end(),
                                         [](const ParseWarning &w) { return w.code == ParseCode::BadMarker; });
        // A bad marker with no points means no A-scan; no points with a good marker is an A-scan
        // with nothing to draw.
        if (!marked && scan.points.isEmpty())
            return nullptr;
        printWarnings(scan.warnings);
        if (!AScanChart::shown(scan))
            throw nothingToDraw("ascan.noPoints");
        return std::make_unique<AScanChart>(scan, theme);
    }
    if (kind == QLatin1String("b")) {
        const BScan scan = parseBScan(bytes);
        // Neither a serial id nor drawable content means no B-scan; a serial id alone makes it one
        // that may still have nothing to draw.
        if (!scan.serialId && !BScanChart::shown(scan))
            return nullptr;
        printWarnings(scan.warnings);
        if (!BScanChart::shown(scan))
            throw nothingToDraw("bscan.empty");
        return std::make_unique<BScanChart>(scan, theme);
    }
    // Any kind other than a or b, metr included, is parsed as a points file.
    const PointsFile file = parsePoints(bytes);
    if (!file.serialId && file.records.isEmpty())
        return nullptr;
    printWarnings(file.warnings);
    if (file.records.isEmpty())
        throw nothingToDraw("metr.empty");
    return std::make_unique<PointsChart>(file, theme);
}

} // namespace

bool PlotCommand::requested(int argc, char *argv[])
{
    // Only argv[1] is checked, so plot must be the first argument.
    return argc > 1 && qstrcmp(argv[1], "plot") == 0;
}

PlotCommand PlotCommand::parse(const QStringList &arguments)
{
    PlotCommand parsed;
    // Starts at 2, past the program name and the word plot.
    for (qsizetype i = 2; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            parsed.m_help = true;
        else if (argument == QLatin1String("--kind"))
            parsed.m_kind = choice(arguments, i, {QStringLiteral("metr"), QStringLiteral("a"), QStringLiteral("b")});
        else if (argument == QLatin1String("--out"))
            parsed.m_out = choice(arguments, i, {});
        else if (argument == QLatin1String("--size"))
            parsed.m_size = parseSize(choice(arguments, i, {}));
        else if (argument == QLatin1String("--lang"))
            setLocale(choice(arguments, i, Localization::languages())); // later messages in that language
        else if (argument == QLatin1String("--theme"))
            parsed.m_dark = choice(arguments, i, {QStringLiteral("light"), QStringLiteral("dark")}) == QLatin1String("dark");
        else if (argument.startsWith(QLatin1Char('-')) && argument != QLatin1String("-"))
            failKey("cli.err.unknownOption", {{QStringLiteral("option"), argument}});
        else if (parsed.m_file.isEmpty())
            parsed.m_file = argument;
        else
            failKey("cli.err.unexpected", {{QStringLiteral("argument"), argument}});
    }
    // With --help, the checks for the file and --out are skipped.
    if (parsed.m_help)
        return parsed;
    if (parsed.m_file.isEmpty())
        failKey("cli.err.operands", {{QStringLiteral("command"), QStringLiteral("plot")}});
    if (parsed.m_out.isEmpty())
        failKey("cli.err.needsOut", {{QStringLiteral("command"), QStringLiteral("plot")}});
    return parsed;
}

int PlotCommand::run(int argc, char *argv[])
{
    // Drawing text needs a GUI application, never a window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-cli"));
    // Set once the application exists and before parsing, where --lang may change it again.
    setLocale(Localization::startLocale(nullptr, QLocale::system().uiLanguages()));
    PlotCommand command;
    try {
        command = parse(QCoreApplication::arguments());
    } catch (const std::invalid_argument &e) {
        printError(QStringLiteral("velmora-cli: %1\n%2").arg(QString::fromUtf8(e.what()), translate(QStringLiteral("cli.tryHelp"))));
        return 2;
    }
    if (command.m_help) {
        std::fputs(qUtf8Printable(translate(QStringLiteral("cli.usage.plot"))), stdout);
        return 0;
    }
    try {
        return command.plot();
    } catch (const AppError &e) {
        printError(e.message());
        return 1;
    }
}

int PlotCommand::plot() const
{
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(translate(QStringLiteral("cli.err.read"), {{QStringLiteral("file"), m_file}, {QStringLiteral("reason"), file.errorString()}}));
    const QByteArray bytes = file.readAll();
    // An explicit --kind overrides guessKind, which looks at both the file name and its bytes.
    const QString kind = m_kind.isEmpty() ? guessKind(m_file, bytes) : m_kind;
    const std::unique_ptr<FileChart> chart = chartOf(kind, bytes, ChartTheme::of(m_dark));
    if (!chart)
        throw AppError(translate(QStringLiteral("cli.err.notMeasurement"), {{QStringLiteral("file"), m_file}}));
    // Without --size the width is 1100 and the height is whatever the chart already has; with
    // --size, such as 800x600, both sides come from it.
    const QSizeF size = m_size.isEmpty() ? QSizeF(kDefaultWidth, chart->chart().size().height()) : QSizeF(m_size);
    chart->chart().setSize(size);
    const QByteArray png = chart->chart().toPng();
    QFile out(m_out);
    // A short write or a failed flush gives the same write error as a failed open, with the file's
    // error string as the reason.
    if (!out.open(QIODevice::WriteOnly) || out.write(png) != png.size() || !out.flush())
        throw AppError(translate(QStringLiteral("cli.err.write"), {{QStringLiteral("file"), m_out}, {QStringLiteral("reason"), out.errorString()}}));
    // Reports the output path and the PNG's size in bytes on standard output.
    std::fputs(qUtf8Printable(translate(QStringLiteral("cli.saved"), {{QStringLiteral("file"), m_out}, {QStringLiteral("size"), png.size()}}) + QLatin1Char('\n')), stdout);
    return 0;
}

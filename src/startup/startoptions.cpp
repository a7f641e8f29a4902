#include "startoptions.h"

#include "firmwareserver.h"
#include "localization.h"
#include "uistate.h"

#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QCursor>
#include <QImage>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTimer>
#include <cstring>

namespace {

// Time given to views that fill in after the first frame (device data, lists).
constexpr int kSettleMs = 600;
constexpr int kMaxListenSeconds = 600;

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Opens the header badge's details popup; false when there is no badge to click.
bool openDetails(QQuickWindow &window)
{
    QObject *badge = window.findChild<QObject *>(QStringLiteral("deviceBadge"));
    if (!badge || !badge->property("visible").toBool())
        return false;
    QMetaObject::invokeMethod(badge, "toggle");
    settle(kSettleMs);
    return true;
}

} // namespace

bool wantsScreenshot(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0 || std::strncmp(argv[i], "--screenshot=", 13) == 0)
            return true;
    }
    return false;
}

std::variant<StartOptions, QString> parseStartOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    for (const char *name : {"demo", "details"})
        parser.addOption(QCommandLineOption(QString::fromLatin1(name)));
    for (const char *name : {"demo-faults", "firmware-server", "screenshot", "size", "lang", "theme", "workspace", "page", "listen"})
        parser.addOption({QString::fromLatin1(name), QString(), QStringLiteral("value")});
    if (!parser.parse(arguments))
        return parser.errorText();

    StartOptions options;
    if (parser.isSet(QStringLiteral("demo")) || parser.isSet(QStringLiteral("demo-faults"))) {
        try {
            options.demo = SimOptions::parse(parser.value(QStringLiteral("demo-faults")).split(u' ', Qt::SkipEmptyParts));
        } catch (const std::invalid_argument &error) {
            return QString::fromUtf8(error.what());
        }
    }
    if (parser.isSet(QStringLiteral("firmware-server"))) {
        const QString address = parser.value(QStringLiteral("firmware-server"));
        options.firmwareServer = FirmwareServer::parseAddress(address);
        if (!options.firmwareServer)
            return translate(QStringLiteral("fwsrv.badAddress"), {{QStringLiteral("url"), address}});
    }
    if (!parser.isSet(QStringLiteral("screenshot")))
        return options;

    Screenshot shot;
    shot.file = parser.value(QStringLiteral("screenshot"));
    if (parser.isSet(QStringLiteral("size"))) {
        static const QRegularExpression pattern(QStringLiteral("^(\\d{3,5})x(\\d{3,5})$"));
        const auto match = pattern.match(parser.value(QStringLiteral("size")));
        if (!match.hasMatch())
            return translate(QStringLiteral("shot.badSize"));
        shot.size = QSize(match.captured(1).toInt(), match.captured(2).toInt());
    }
    if (parser.isSet(QStringLiteral("listen"))) {
        bool ok = false;
        shot.listenSeconds = parser.value(QStringLiteral("listen")).toInt(&ok);
        if (!ok || shot.listenSeconds < 1 || shot.listenSeconds > kMaxListenSeconds)
            return translate(QStringLiteral("shot.badListen"), {{QStringLiteral("max"), kMaxListenSeconds}});
        if (!options.demo)
            return translate(QStringLiteral("shot.listenNeedsDemo"));
    }
    shot.details = parser.isSet(QStringLiteral("details"));
    if (shot.details && !options.demo)
        return translate(QStringLiteral("shot.detailsNeedsDemo"));
    // The option's value when it is one of `allowed`; the problem otherwise.
    std::optional<QString> problem;
    const auto choice = [&](const QString &name, const QStringList &allowed, QString &into) {
        if (problem || !parser.isSet(name))
            return;
        into = parser.value(name);
        if (!allowed.contains(into)) {
            problem = translate(QStringLiteral("shot.badChoice"), {{QStringLiteral("option"), QStringLiteral("--") + name},
                                                                   {QStringLiteral("values"), allowed.join(QStringLiteral(", "))}});
        }
    };
    choice(QStringLiteral("lang"), Localization::languages(), shot.lang);
    choice(QStringLiteral("theme"), {QStringLiteral("light"), QStringLiteral("dark")}, shot.theme);
    choice(QStringLiteral("workspace"), {QStringLiteral("device"), QStringLiteral("storage")}, shot.workspace);
    choice(QStringLiteral("page"), UiState::devicePages(), shot.page);
    if (problem)
        return *problem;
    options.screenshot = shot;
    return options;
}

void keepPointerAway()
{
    QCursor::setPos(-10000, -10000);
}

std::optional<QString> takeScreenshot(QQuickWindow &window, const Screenshot &shot)
{
    window.resize(shot.size);
    settle(kSettleMs);
    if (shot.details && !openDetails(window))
        return translate(QStringLiteral("shot.noDetails"));
    const QImage image = window.grabWindow();
    if (image.isNull())
        return translate(QStringLiteral("shot.notDrawn"));
    if (image.size() != shot.size * window.devicePixelRatio()) {
        return translate(QStringLiteral("shot.wrongSize"),
                         {{QStringLiteral("width"), image.width()}, {QStringLiteral("height"), image.height()}});
    }
    if (!image.save(shot.file, "PNG"))
        return translate(QStringLiteral("shot.cannotWrite"), {{QStringLiteral("file"), QDir::toNativeSeparators(shot.file)}});
    return std::nullopt;
}

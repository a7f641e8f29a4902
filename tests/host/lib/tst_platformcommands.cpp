// SPDX-License-Identifier: MIT
#include "androidcommands.h"
#include "commandcall.h"
#include "androidplugins.h"
#include "hostcommands.h"
#include "hosterror.h"
#include "openlink.h"
#include "userguide.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// The allowed link prefix as a string; the rows build accepted and refused addresses from it.
const QString kSite = QString::fromLatin1(kAllowedLinkPrefix);

} // namespace

class TestPlatformCommands : public QObject
{
    Q_OBJECT

    HostCommands m_commands;
    AndroidPlugins m_plugins;
    // Collects each URL handed to the launcher, so tests see what would be opened without opening
    // anything.
    QStringList m_launched;

private slots:
    void initTestCase()
    {
        // The rows assume an https prefix ending in a slash: one chops that slash, another
        // upper-cases the whole prefix.
        QVERIFY(kSite.startsWith("https://") && kSite.endsWith('/'));
        installLinkCommands(m_commands, [this](const QString &url) { m_launched.append(url); });
        installAndroidCommands(m_commands, m_plugins);
    }

    void openLinkChecksTheAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("prefix itself") << kSite << true;
        // Expected refused; besides letters it adds ?, = and &, and of these only & is absent from
        // the accepted row below.
        QTest::newRow("query and escapes") << kSite + "docs?lang=uk&x" << false;
        QTest::newRow("percent, ?, =") << kSite + "a%20b?lang=uk" << true;
        // Whitespace, ASCII or not, makes an address refused, as do the quote and caret rows.
        QTest::newRow("space") << kSite + "a b" << false;
        QTest::newRow("tab") << kSite + "a\tb" << false;
        QTest::newRow("no-break space") << kSite + QChar(0x00A0) << false;
        QTest::newRow("ideographic space") << kSite + QChar(0x3000) << false;
        QTest::newRow("line separator") << kSite + QChar(0x2028) << false;
        QTest::newRow("quote") << kSite + "\"" << false;
        QTest::newRow("caret") << kSite + "^" << false;
        // The prefix match is case-sensitive.
        QTest::newRow("upper-case prefix") << kSite.toUpper() << false;
        QTest::newRow("other site") << "https://example.org/" << false;
        // Without its trailing slash the prefix itself is refused.
        QTest::newRow("prefix without slash") << kSite.chopped(1) << false;
        QTest::newRow("file scheme") << "file:///etc/passwd" << false;
    }

    void openLinkChecksTheAddress()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        m_launched.clear();
        const QVariant answer = call(m_commands, "open_link", {{"url", url}});
        // A refused address answers with a fixed error text ending in the address, and the
        // launcher is never called.
        QCOMPARE(answer, opened ? QVariant() : QVariant("error: заборонене посилання: " + url));
        QCOMPARE(m_launched, opened ? QStringList{url} : QStringList{});
    }

    void launcherFailureIsTheAnswer()
    {
        HostCommands commands;
        // The launcher's HostError text becomes the command's answer unchanged.
        installLinkCommands(commands, [](const QString &) { throw HostError("xdg-open: not found"); });
        QCOMPARE(call(commands, "open_link", {{"url", kSite}}), QVariant("error: xdg-open: not found"));
    }

    // The program in <root>/bin; the package's guide under <root>/share, the build tree's beside the program.
    void openGuideOpensTheInstalledElseTheBuiltGuide_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("opened");
        // Relative to the temporary root: the installed guide lies under share, the built one
        // under bin beside the program.
        const QString installed = "share/doc/velmora/guide/index.html";
        const QString built = "bin/doc/guide/index.html";
        QTest::newRow("installed") << QStringList{installed} << installed;
        QTest::newRow("build tree") << QStringList{built} << built;
        // When both exist the installed guide is the one opened.
        QTest::newRow("both") << QStringList{built, installed} << installed;
        QTest::newRow("none") << QStringList{} << QString();
        // A folder at the installed guide's path does not count as a guide.
        QTest::newRow("folder in its place") << QStringList{installed + "/"} << QString();
    }

    void openGuideOpensTheInstalledElseTheBuiltGuide()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, opened);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath("bin"));
        for (const QString &path : present) {
            // Parent folders come first; a path ending in '/' becomes a folder, any other an empty
            // file.
            QVERIFY(QDir(root.path()).mkpath(QFileInfo(root.filePath(path)).path()));
            if (path.endsWith('/'))
                QVERIFY(QDir(root.path()).mkpath(path));
            else
                QVERIFY(QFile(root.filePath(path)).open(QIODevice::WriteOnly));
        }
        HostCommands commands;
        QStringList launched;
        // The program folder is root/bin, and both guide paths are found from it.
        installGuideCommands(commands, [&](const QString &url) { launched.append(url); }, root.filePath("bin"));

        // The answer is true exactly when a guide was opened.
        QCOMPARE(call(commands, "open_guide", {}), QVariant(!opened.isEmpty()));
        const QStringList expected = opened.isEmpty() ? QStringList()
                                                      : QStringList{QUrl::fromLocalFile(root.filePath(opened)).toString()};
        QCOMPARE(launched, expected);
    }

    void desktopBridgeAnswers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantMap>("args");
        QTest::addColumn<QVariant>("answer");
        // On the desktop a request for Bluetooth access is answered as granted, with an empty kind
        // and location not reported off.
        QTest::newRow("ble_access")
            << "ble_access" << QVariantMap{{"request", true}}
            << QVariant(QVariantMap{{"state", "granted"}, {"kind", ""}, {"locationOff", false}});
        // Off Android this command answers with an error from vlmplatform instead of a value.
        QTest::newRow("open_system_settings") << "open_system_settings" << QVariantMap{{"kind", "bluetooth"}}
                                              << QVariant("error: vlmplatform: лише на Android");
        QTest::newRow("android_files list") << "android_files" << QVariantMap{{"command", "list"}, {"args", QVariantMap()}}
                                            << QVariant("error: vlmfiles: лише на Android");
        // delete with an empty args map and List both answer bad_args with the command name, while
        // list with the same args reaches the vlmfiles error, so command names are matched
        // case-sensitively.
        QTest::newRow("android_files delete")
            << "android_files" << QVariantMap{{"command", "delete"}, {"args", QVariantMap()}}
            << QVariant("error: bad_args: delete");
        QTest::newRow("android_files case") << "android_files" << QVariantMap{{"command", "List"}, {"args", QVariantMap()}}
                                            << QVariant("error: bad_args: List");
    }

    void desktopBridgeAnswers()
    {
        QFETCH(QString, name);
        QFETCH(QVariantMap, args);
        QFETCH(QVariant, answer);
        QCOMPARE(call(m_commands, name, args), answer);
    }
};

QTEST_GUILESS_MAIN(TestPlatformCommands)
#include "tst_platformcommands.moc"

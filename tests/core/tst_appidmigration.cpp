// SPDX-License-Identifier: MIT
#include "appidmigration.h"
#include "keyvaluestore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Old and new application ids; the new one becomes the application name, so the standard paths
// resolve under it.
const QString kOldId = QStringLiteral("app.velmora.desktop");
const QString kNewId = QStringLiteral("app.velmora.Velmora");

// A failed QVERIFY here returns only from this helper; the failure is recorded while the calling
// test goes on.
void writeFile(const QString &path, const QByteArray &content)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An absent or unreadable file reads as "<missing>", so a comparison shows its absence instead
    // of an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// Runs with private XDG roots, as a first start under the new id would see them.
class TestAppIdMigration : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    QTemporaryDir m_data;

    // Paths inside either id's folder under the temporary config and data roots.
    QString oldConfig(const QString &name) const { return m_config.filePath(kOldId + '/' + name); }
    QString newConfig(const QString &name) const { return m_config.filePath(kNewId + '/' + name); }
    QString oldData(const QString &name) const { return m_data.filePath(kOldId + '/' + name); }
    QString newData(const QString &name) const { return m_data.filePath(kNewId + '/' + name); }

private slots:
    void initTestCase()
    {
        // Pointing XDG_CONFIG_HOME and XDG_DATA_HOME at the temporary dirs before any store is
        // used keeps the tests away from the user's real files.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
        QCoreApplication::setApplicationName(kNewId);
    }

    void init()
    {
        // Each test starts with both ids' folders removed from both roots, so no test sees another
        // test's files.
        for (const QString &root : {m_config.path(), m_data.path()})
            for (const QString &id : {kOldId, kNewId})
                QDir(root + '/' + id).removeRecursively();
    }

    void firstStartTakesTheOldSettingsAndFolders()
    {
        writeFile(oldConfig("settings.ini"), "[General]\nvlm.locale=en\n");
        writeFile(oldData("folders.json"), R"(["/media/VG"])");

        // run answers the files it copied, the settings first and then the folders list.
        QCOMPARE(AppIdMigration::run(kOldId), QStringList({newConfig("settings.ini"), newData("folders.json")}));

        // The program's own reader finds them where it looks.
        QCOMPARE(KeyValueStore().read("vlm.locale"), std::optional<QString>("en"));
        QCOMPARE(readFile(newData("folders.json")), QByteArray(R"(["/media/VG"])"));
        // The old settings file stays in place: the files are copied, not moved.
        QVERIFY(QFile::exists(oldConfig("settings.ini")));
    }

    void existingFilesUnderTheNewIdWin()
    {
        writeFile(oldConfig("settings.ini"), "[General]\nvlm.locale=en\n");
        writeFile(oldData("folders.json"), R"(["/old"])");
        writeFile(newData("folders.json"), R"(["/new"])");

        // Only the settings are copied; the folders list already under the new id is kept as it
        // is.
        QCOMPARE(AppIdMigration::run(kOldId), QStringList{newConfig("settings.ini")});
        QCOMPARE(readFile(newData("folders.json")), QByteArray(R"(["/new"])"));
        // A second start copies nothing again.
        QCOMPARE(AppIdMigration::run(kOldId), QStringList());
    }

    void nothingToMigrateCreatesNothing()
    {
        QCOMPARE(AppIdMigration::run(kOldId), QStringList());
        // With nothing to copy, not even the new id's folders are created.
        QVERIFY(!QFile::exists(m_config.filePath(kNewId)));
        QVERIFY(!QFile::exists(m_data.filePath(kNewId)));
    }
};

QTEST_GUILESS_MAIN(TestAppIdMigration)
#include "tst_appidmigration.moc"

// SPDX-License-Identifier: MIT
#include "keyvaluestore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestKeyValueStore : public QObject
{
    Q_OBJECT

private slots:
    // Values written by one store must be read back by a fresh store on the same file. The rows
    // cover quotes, braces and colons (JSON), commas, Cyrillic text and the empty string.
    void valuesSurviveReopening_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("json") << R"({"theme":"dark","tolerance":{"enabled":true,"min":900,"max":1100}})";
        QTest::newRow("list-like") << "a,b,c";
        QTest::newRow("cyrillic") << "українська";
        // The empty value must come back as a present empty string, not as nullopt, so "stored
        // empty" stays distinct from "missing".
        QTest::newRow("empty") << "";
    }

    void valuesSurviveReopening()
    {
        QFETCH(QString, value);
        QTemporaryDir dir;
        KeyValueStore(dir.filePath("s.ini")).write("vlm.settings", value);
        // The writing store is a temporary that is destroyed before the second store opens the
        // file.
        QCOMPARE(KeyValueStore(dir.filePath("s.ini")).read("vlm.settings"), std::optional<QString>(value));
    }

    void missingKeyGivesNothing()
    {
        QTemporaryDir dir;
        // The file does not exist yet, so the read must report absence rather than fail.
        QCOMPARE(KeyValueStore(dir.filePath("s.ini")).read("vlm.locale"), std::nullopt);
    }

    void unreadableStoreGivesNothingAndWritesQuietly()
    {
        QTemporaryDir dir;
        // A folder where the file should be: reading fails, writing cannot succeed.
        QVERIFY(QDir(dir.path()).mkdir("s.ini"));
        KeyValueStore store(dir.filePath("s.ini"));
        // The write must return without crashing or throwing, and nothing readable may appear at
        // the path.
        store.write("vlm.locale", "en");
        QCOMPARE(KeyValueStore(dir.filePath("s.ini")).read("vlm.locale"), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestKeyValueStore)
#include "tst_keyvaluestore.moc"

// SPDX-License-Identifier: MIT
// Names in the storage tree: the name rule, numbered names, project folders,
// case-blind comparison and the time in a scan's name.
#include "localization.h"
#include "storagenames.h"

#include <QTest>

// Registers NameKind with Qt's meta-type system, which QTest::addColumn and QFETCH need before a
// data column can hold it.
Q_DECLARE_METATYPE(NameKind)

class TestStorageNames : public QObject
{
    Q_OBJECT

private slots:
    // The English locale makes the localized rule texts below match their English strings.
    void initTestCase() { setLocale(QStringLiteral("en")); }

    void validate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<NameKind>("kind");
        QTest::addColumn<QString>("code"); // empty: valid

        const auto project = NameKind::Project;
        const auto file = NameKind::File;
        QTest::newRow("plain") << "0001" << project << "";
        QTest::newRow("empty") << "" << project << "empty";
        // The limit counts UTF-8 bytes, not characters. U+0457 takes two bytes, so 21 letters are
        // 42 bytes and pass, while 32 letters are 64 bytes and fail the 63-byte limit.
        QTest::newRow("21 Cyrillic letters, 42 bytes") << QString(21, QChar(0x0457)) << project << "";
        QTest::newRow("32 Cyrillic letters, 64 bytes") << QString(32, QChar(0x0457)) << project << "too_long";
        QTest::newRow("63 ASCII bytes") << QString(63, u'a') << file << "";
        // A 64-character name ending in '/' reports too_long rather than bad_char, so the length
        // is checked before the characters.
        QTest::newRow("length before characters") << QString(63, u'a') + u'/' << file << "too_long";
        // Adds one row per forbidden character, placed between two letters, and the row name
        // prints the character itself.
        for (const QChar c : QStringView(u"/\\:*?\"<>|"))
            QTest::addRow("character %c", char(c.unicode())) << QStringLiteral("a%1b").arg(c) << file << "bad_char";
        QTest::newRow("control character") << QStringLiteral("a\tb") << file << "bad_char";
        QTest::newRow("delete character") << QStringLiteral("a\x7F") << file << "bad_char";
        // ".a:" both starts with a dot and holds ':'. bad_char wins, so characters are checked
        // before the leading dot.
        QTest::newRow("characters before the dot") << ".a:" << file << "bad_char";
        QTest::newRow("leading dot") << ".hidden" << file << "leading_dot";
        QTest::newRow("trailing dot") << "name." << project << "trailing";
        QTest::newRow("trailing space") << "name " << project << "trailing";
        // Reserved names apply only to projects and match in any letter case. "System Volume
        // Information" still passes as a project name, even though isProjectFolder rejects a
        // folder with that name.
        QTest::newRow("reserved project") << "a-scan" << project << "reserved";
        QTest::newRow("reserved in capitals") << "LOST.DIR" << project << "reserved";
        QTest::newRow("B-Scan project") << "B-Scan" << project << "reserved";
        QTest::newRow("reserved name as a file") << "a-scan" << file << "";
        QTest::newRow("system folder name") << "System Volume Information" << project << "";
    }

    void validate()
    {
        QFETCH(QString, name);
        QFETCH(NameKind, kind);
        QFETCH(QString, code);
        const auto error = validateName(name, kind);
        // A valid name yields no error and is compared as an empty string against the empty code.
        QCOMPARE(error ? nameErrorKey(*error) : QString(), code);
    }

    void ruleTexts()
    {
        QCOMPARE(nameErrorText(NameError::BadChar), QStringLiteral("Invalid characters: / \\ : * ? \" < > |"));
        QCOMPARE(nameErrorText(NameError::TooLong), QStringLiteral("Name is too long (up to 63 bytes)"));
    }

    void csvExtension()
    {
        // The suffix is added unless the name already ends in ".csv" in any letter case.
        // "a.csv.txt" does not end in it, so it gets a second suffix.
        QCOMPARE(withCsvExtension(QStringLiteral("0001")), QStringLiteral("0001.csv"));
        QCOMPARE(withCsvExtension(QStringLiteral("a.CSV")), QStringLiteral("a.CSV"));
        QCOMPARE(withCsvExtension(QStringLiteral("a.csv.txt")), QStringLiteral("a.csv.txt.csv"));
        // 60 letters plus ".csv" make 64 bytes, one over the limit, so the added suffix alone can
        // push a name past 63.
        QCOMPARE(validateName(withCsvExtension(QString(60, u'a')), NameKind::File), NameError::TooLong);
    }

    void nextNumber_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("number");

        QStringList all;
        for (int i = 1; i <= 9999; ++i)
            all.append(numberedName(i, {}));
        QStringList gap = all;
        // The list runs from "0001" to "9999", so index 41 is "0042". Removing it leaves 42 as the
        // only free number.
        gap.removeAt(41);

        QTest::newRow("none") << QStringList{} << "" << 1;
        // Non-numeric names like "notes" are skipped, and the result follows the largest number
        // taken.
        QTest::newRow("after the largest") << QStringList{"0001", "0002", "notes"} << "" << 3;
        // Nothing follows a taken 9999, so the search falls back to the first free number from 1.
        QTest::newRow("9999 alone") << QStringList{"9999"} << "" << 1;
        QTest::newRow("all taken") << all << "" << 1;
        QTest::newRow("first gap when 9999 is taken") << gap << "" << 42;
        QTest::newRow("above the limit ignored") << QStringList{"12345", "0007"} << "" << 8;
        // The 33-digit name still reads as number 1, which gives 2. Its leading zeros do not make
        // it too large.
        QTest::newRow("long digit run ignored") << QStringList{"000000000000000000000000000000001"} << "" << 2;
        // With ".csv" as the suffix, only digits followed by that suffix count, in any letter
        // case. 0001 and 0005 qualify, so the result is 6. "0009" without the suffix and the names
        // without digits do not count.
        QTest::newRow("suffix in any case") << QStringList{"0001.csv", "0005.CSV", "0009", "x.csv", ".csv"}
                                            << ".csv" << 6;
        // The suffix must directly follow ASCII digits and end the name. A trailing ".bak", a
        // space before the suffix or Arabic-Indic digits each disqualify the name.
        QTest::newRow("suffix must follow digits") << QStringList{"0003.csv.bak", "0002 .csv", "٣.csv"} << ".csv"
                                                   << 1;
        // With an empty suffix, "0004.csv" is not a bare number, so points files do not count
        // toward project numbers.
        QTest::newRow("projects ignore files") << QStringList{"0004.csv"} << "" << 1;
    }

    void nextNumber()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, suffix);
        QFETCH(int, number);
        QCOMPARE(nextFreeNumber(names, suffix), number);
    }

    void numberedNames()
    {
        // Numbers are padded with zeros to four digits, and the suffix is appended exactly as
        // given.
        QCOMPARE(numberedName(1, {}), QStringLiteral("0001"));
        QCOMPARE(numberedName(42, QStringLiteral(".csv")), QStringLiteral("0042.csv"));
        QCOMPARE(numberedName(123, {}), QStringLiteral("0123"));
        QCOMPARE(numberedName(9999, {}), QStringLiteral("9999"));
    }

    void sameNames_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");

        // Comparison ignores letter case, including for і, ї, є and ґ, but never merges different
        // letters. Cyrillic і and Latin i, ї and і, and ґ and г all stay distinct.
        QTest::newRow("і ї є ґ") << QStringLiteral(u"ІЇЄҐ") << QStringLiteral(u"іїєґ") << true;
        QTest::newRow("mixed case word") << QStringLiteral(u"Проєкт Їжак") << QStringLiteral(u"ПРОЄКТ їЖАК") << true;
        QTest::newRow("numbered file") << "0001.CSV" << "0001.csv" << true;
        QTest::newRow("Cyrillic і is not Latin i") << QStringLiteral(u"і") << "i" << false;
        QTest::newRow("ї is not і") << QStringLiteral(u"Ї") << QStringLiteral(u"і") << false;
        QTest::newRow("ґ is not г") << QStringLiteral(u"Ґ") << QStringLiteral(u"г") << false;
        // Names are compared as text, so "0001" and "001" differ even though they read as the same
        // number.
        QTest::newRow("numbers differ") << "0001" << "001" << false;
    }

    void sameNames()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(sameName(a, b), same);
    }

    void projectFolders_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("project");

        QTest::newRow("numbered") << "0001" << true;
        QTest::newRow("Cyrillic") << QStringLiteral(u"Труба") << true;
        // The empty name, which stands for the root of the tree, counts as a project.
        QTest::newRow("root of the tree") << "" << true;
        // Hidden folders and the listed system folders are excluded in any letter case, but only
        // on a whole-name match, so "a-scan2" is still a project.
        QTest::newRow("hidden") << ".trash" << false;
        QTest::newRow("a-scan") << "A-Scan" << false;
        QTest::newRow("b-scan") << "b-scan" << false;
        QTest::newRow("lost.dir") << "LOST.DIR" << false;
        QTest::newRow("system volume information") << "System Volume Information" << false;
        QTest::newRow("recycle bin") << "$RECYCLE.BIN" << false;
        QTest::newRow("near a reserved name") << "a-scan2" << true;
    }

    void projectFolders()
    {
        QFETCH(QString, name);
        QFETCH(bool, project);
        QCOMPARE(isProjectFolder(name), project);
    }

    void scanTimes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("time");

        // A scan's time is twelve ASCII digits in the form YYMMDDhhmmss, followed by a dot. The
        // two-digit year falls in the 2000s, so 99 gives 2099.
        QTest::newRow("A-scan") << "240131123456.scan" << QVariant("2024-01-31T12:34:56");
        QTest::newRow("B-scan") << "991231235959.csv" << QVariant("2099-12-31T23:59:59");
        QTest::newRow("no digits") << "scan1.scan" << QVariant();
        // Any other count of digits, a missing dot or non-ASCII digits yield no time.
        QTest::newRow("eleven digits") << "24013112345.scan" << QVariant();
        QTest::newRow("thirteen digits") << "2401311234567.scan" << QVariant();
        QTest::newRow("no dot") << "240131123456" << QVariant();
        QTest::newRow("other digits") << QStringLiteral(u"٢٤٠١٣١١٢٣٤٥٦.scan") << QVariant();
    }

    void scanTimes()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, time);
        const auto found = scanTimeFromName(name);
        // A found time is wrapped in a QVariant so that a missing time compares as an empty
        // QVariant.
        QCOMPARE(found ? QVariant(*found) : QVariant(), time);
    }
};

QTEST_GUILESS_MAIN(TestStorageNames)
#include "tst_storagenames.moc"

// SPDX-License-Identifier: MIT
#include "firmwaremanifest.h"
#include "fwservererror.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

// Lets std::optional<QString> be used as a QTest column type for the compatibility and version
// rows.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The manifest's own address. Relative entry URLs resolve against it, which is how parsedEntry's
// "../files/" path ends up beside the model folder.
const QUrl kSource(QStringLiteral("https://fw.example/base/VG-100/manifest.json"));
// 64 lowercase hex characters, which is the shape a SHA-256 digest must have for an entry to be
// kept.
const QString kDigest = QStringLiteral("0123456789abcdef").repeated(4);

// A valid entry: url "img/<version>.fwud", size 1000 and the digest. Because insert replaces
// existing keys, changes can override any of these or add optional fields.
QJsonObject entry(const QString &version, const QJsonObject &changes = {})
{
    QJsonObject object{{"version", version}, {"url", "img/" + version + ".fwud"}, {"size", 1000}, {"sha256", kDigest}};
    for (auto it = changes.begin(); it != changes.end(); ++it)
        object.insert(it.key(), *it);
    return object;
}

QJsonValue manifestJson(const QJsonArray &versions, const QString &device = QStringLiteral("VG-100"))
{
    // The device defaults to the model that the tests pass to parseManifest, so only the "another
    // model" row has a mismatch.
    return QJsonObject{{"device", device}, {"versions", versions}};
}

// The kind of the FwServerError `call` throws, or empty when it does not throw.
template<typename Call>
QString failureKind(Call call)
{
    // Only FwServerError is caught; any other exception still fails the test.
    try {
        call();
    } catch (const FwServerError &error) {
        // The detail is appended after a colon only when it is present, for example
        // "wrong_device:VG-200".
        return error.kind() + (error.detail().isEmpty() ? QString() : ":" + error.detail());
    }
    return {};
}

} // namespace

// The server's version list as untrusted input, and the decisions made over it.
class TestFirmwareManifest : public QObject
{
    Q_OBJECT

private slots:
    // The rows pin the version order: dot-separated parts compare as numbers, and missing parts
    // count as 0. Only leading digits count, a part with no digits is 0, leading zeros do not
    // matter, long digit runs compare without overflow, and the empty string equals 0.0.
    void compareVersions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("1.10 above 1.9") << "1.10" << "1.9" << 1;
        QTest::newRow("1.2 equals 1.2.0") << "1.2" << "1.2.0" << 0;
        QTest::newRow("2 above 1.99") << "2" << "1.99" << 1;
        QTest::newRow("below") << "1.2.3" << "1.2.4" << -1;
        QTest::newRow("leading digits count") << "1.2a" << "1.2" << 0;
        QTest::newRow("no digits count 0") << "1.x" << "1.0" << 0;
        QTest::newRow("leading zeros") << "1.007" << "1.7" << 0;
        QTest::newRow("beyond 64 bits") << "1.99999999999999999999999" << "1.99999999999999999999998" << 1;
        QTest::newRow("empty is 0") << "" << "0.0" << 0;
    }

    void compareVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QCOMPARE(::compareVersions(a, b), order);
        // Swapping the arguments must negate the result, which checks that the comparison is
        // antisymmetric.
        QCOMPARE(::compareVersions(b, a), -order);
    }

    // The model is added as one percent-encoded path segment followed by manifest.json. So in "VG
    // 1/2?" the slash and question mark become %2F and %3F and add no path level; a trailing slash
    // is not doubled and a query is dropped.
    void manifestUrl_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("url");
        QTest::newRow("slash added") << "https://fw.example/base" << "VG-100" << "https://fw.example/base/VG-100/manifest.json";
        QTest::newRow("slash kept") << "https://fw.example/" << "VG-100" << "https://fw.example/VG-100/manifest.json";
        QTest::newRow("model as one segment") << "http://127.0.0.1:8080/" << "VG 1/2?"
                                              << "http://127.0.0.1:8080/VG%201%2F2%3F/manifest.json";
        QTest::newRow("query dropped") << "https://fw.example/m/?x=1" << "VG-200" << "https://fw.example/m/VG-200/manifest.json";
    }

    void manifestUrl()
    {
        QFETCH(QString, base);
        QFETCH(QString, model);
        QTEST(::manifestUrl(QUrl(base), model).toString(QUrl::FullyEncoded), "url");
    }

    void manifestUrlWithoutBase()
    {
        // With an empty base URL there is nothing to build from, so manifestUrl throws
        // not_configured instead of returning.
        QCOMPARE(failureKind([] { ::manifestUrl(QUrl(), QStringLiteral("VG-100")); }), "not_configured");
    }

    // Which entries survive: one good entry beside the one under test keeps the list valid.
    void skipRules_data()
    {
        // Size must be a positive whole number within range, the digest 64 hex characters in
        // either case, the version digits joined by single dots, and the url present, non-empty
        // and parsable. Optional fields of the wrong type do not drop an entry.
        QTest::addColumn<QJsonValue>("candidate");
        QTest::addColumn<bool>("kept");
        QTest::newRow("good") << QJsonValue(entry("2.0")) << true;
        QTest::newRow("size 0") << QJsonValue(entry("2.0", {{"size", 0}})) << false;
        QTest::newRow("size negative") << QJsonValue(entry("2.0", {{"size", -5}})) << false;
        QTest::newRow("size fractional") << QJsonValue(entry("2.0", {{"size", 10.5}})) << false;
        QTest::newRow("size as text") << QJsonValue(entry("2.0", {{"size", "1000"}})) << false;
        QTest::newRow("size huge") << QJsonValue(entry("2.0", {{"size", 1e300}})) << false;
        QTest::newRow("digest 63 chars") << QJsonValue(entry("2.0", {{"sha256", kDigest.left(63)}})) << false;
        QTest::newRow("digest not hex") << QJsonValue(entry("2.0", {{"sha256", "g" + kDigest.mid(1)}})) << false;
        QTest::newRow("digest upper case") << QJsonValue(entry("2.0", {{"sha256", kDigest.toUpper()}})) << true;
        // The parser is stricter than compareVersions: "1.2a" compares as 1.2 but is rejected as
        // an entry version.
        QTest::newRow("version 1.2a") << QJsonValue(entry("1.2a")) << false;
        QTest::newRow("version empty part") << QJsonValue(entry("1..2")) << false;
        QTest::newRow("version not digits") << QJsonValue(entry("\u0661.2")) << false;
        QTest::newRow("url empty") << QJsonValue(entry("2.0", {{"url", ""}})) << false;
        QTest::newRow("url unparsable") << QJsonValue(entry("2.0", {{"url", "http://[::1"}})) << false;
        QTest::newRow("url missing") << QJsonValue(QJsonObject{{"version", "2.0"}, {"size", 1}, {"sha256", kDigest}}) << false;
        QTest::newRow("not an object") << QJsonValue("2.0") << false;
        QTest::newRow("optional fields of wrong type") << QJsonValue(entry("2.0", {{"date", 5}, {"hw", "A"}, {"notes", 1}})) << true;
    }

    void skipRules()
    {
        QFETCH(QJsonValue, candidate);
        QFETCH(bool, kept);
        // entry("1.0") is always kept, so rejecting the candidate leaves one version rather than
        // an empty list, which would throw bad_manifest.
        const FirmwareManifest manifest = parseManifest(manifestJson({entry("1.0"), candidate}), "VG-100", kSource);
        QCOMPARE(manifest.versions.size(), kept ? 2 : 1);
    }

    void parsedEntry()
    {
        const QJsonObject full = entry("1.10", {{"url", "../files/a b.fwud"},
                                                {"sha256", kDigest.toUpper()},
                                                {"date", "2026-03-01T10:00:00Z"},
                                                {"minBoot", "2.4"},
                                                {"hw", QJsonArray{"B", 3, "C"}},
                                                {"notes", QJsonObject{{"en", "Fixes"}, {"uk", 7}}}});
        // Given in the order 1.9, 1.10, 1.2, the versions come back numerically descending; a
        // plain string sort would put 1.9 first.
        const FirmwareManifest manifest = parseManifest(manifestJson({entry("1.9"), full, entry("1.2")}), "VG-100", kSource);
        QCOMPARE(manifest.device, "VG-100");
        QCOMPARE(manifest.source, kSource);
        QStringList order;
        for (const FirmwareVersion &version : manifest.versions)
            order << version.version;
        QCOMPARE(order, QStringList({"1.10", "1.9", "1.2"}));
        const FirmwareVersion &first = manifest.versions.first();
        QCOMPARE(first.url.toString(QUrl::FullyEncoded), "https://fw.example/base/files/a%20b.fwud");
        // An upper-case digest is stored in lower case, so it equals kDigest.
        QCOMPARE(first.sha256, kDigest);
        QCOMPARE(first.date, "2026-03-01T10:00:00Z");
        QCOMPARE(first.minBoot, "2.4");
        // Only string items are kept from hw, so the number 3 is dropped; notes likewise keep only
        // text values, dropping "uk": 7.
        QCOMPARE(first.hw, QStringList({"B", "C"}));
        QCOMPARE(first.notes, (QMap<QString, QString>{{"en", "Fixes"}}));
        // What the cache keeps reads back to the same list.
        QCOMPARE(parseManifest(manifest.toJson(), "VG-100", manifest.source), manifest);
    }

    void parseErrors_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("kind");
        // One good entry is shared by the rows, so each row fails for the single reason it names.
        const QByteArray versions = QJsonDocument(QJsonArray{entry("1.0")}).toJson(QJsonDocument::Compact);
        QTest::newRow("not JSON") << QByteArray("<html>") << "bad_manifest";
        QTest::newRow("array") << QByteArray("[]") << "bad_manifest";
        QTest::newRow("no device") << "{\"versions\":" + versions + "}" << "bad_manifest";
        QTest::newRow("device not text") << "{\"device\":100,\"versions\":" + versions + "}" << "bad_manifest";
        QTest::newRow("versions not array") << QByteArray("{\"device\":\"VG-100\",\"versions\":{}}") << "bad_manifest";
        // An entry with only a version is skipped, which leaves no versions, and an empty list is
        // itself bad_manifest.
        QTest::newRow("no acceptable version") << QByteArray("{\"device\":\"VG-100\",\"versions\":[{\"version\":\"1\"}]}") << "bad_manifest";
        // A different model is its own error kind, with the server's device name as the detail.
        QTest::newRow("another model") << "{\"device\":\"VG-200\",\"versions\":" + versions + "}" << "wrong_device:VG-200";
    }

    void parseErrors()
    {
        QFETCH(QByteArray, json);
        // parseManifestBody takes the raw bytes, so malformed JSON is rejected by the same path as
        // a bad structure.
        QTEST(failureKind([&] { parseManifestBody(json, "VG-100", kSource); }), "kind");
    }

    void checkCompat_data()
    {
        QTest::addColumn<QString>("minBoot");
        QTest::addColumn<QStringList>("hw");
        QTest::addColumn<std::optional<QString>>("boot");
        QTest::addColumn<std::optional<QString>>("board");
        QTest::addColumn<bool>("bootOk");
        QTest::addColumn<bool>("hwOk");
        const std::optional<QString> none;
        // bootOk is false only when minBoot and the boot version are both known and the boot
        // version is lower, numerically: 2.10 meets 2.4. hwOk is false only when the list is
        // non-empty, the board is known and not in it, and the match is case-sensitive, so "b"
        // fails.
        QTest::newRow("boot 2.3 under 2.4") << "2.4" << QStringList() << std::optional<QString>("2.3") << none << false << true;
        QTest::newRow("boot 2.10 meets 2.4") << "2.4" << QStringList() << std::optional<QString>("2.10") << none << true << true;
        QTest::newRow("boot unknown") << "2.4" << QStringList() << none << none << true << true;
        QTest::newRow("no minBoot") << "" << QStringList() << std::optional<QString>("0.1") << none << true << true;
        QTest::newRow("board listed") << "" << QStringList{"A", "B"} << none << std::optional<QString>("B") << true << true;
        QTest::newRow("board not listed") << "" << QStringList{"A", "B"} << none << std::optional<QString>("b") << true << false;
        QTest::newRow("board unknown") << "" << QStringList{"A"} << none << none << true << true;
        QTest::newRow("any board") << "" << QStringList() << none << std::optional<QString>("Z") << true << true;
    }

    void checkCompat()
    {
        QFETCH(QString, minBoot);
        QFETCH(QStringList, hw);
        QFETCH(std::optional<QString>, boot);
        QFETCH(std::optional<QString>, board);
        // Only minBoot and hw are set; checkCompat is expected to ignore the other fields.
        FirmwareVersion version;
        version.minBoot = minBoot;
        version.hw = hw;
        const FirmwareCompat compat = ::checkCompat(version, boot, board);
        QTEST(compat.bootOk, "bootOk");
        QTEST(compat.hwOk, "hwOk");
    }

    void newerVersion_data()
    {
        QTest::addColumn<std::optional<QString>>("installed");
        QTest::addColumn<std::optional<QString>>("newer");
        QTest::newRow("older installed") << std::optional<QString>("1.9") << std::optional<QString>("1.10");
        // 1.10.0 equals 1.10, and an equal version is not newer, so nothing is offered.
        QTest::newRow("highest installed") << std::optional<QString>("1.10.0") << std::optional<QString>();
        QTest::newRow("above the list") << std::optional<QString>("3") << std::optional<QString>();
        // With no installed version (bootloader mode), no newer version is offered.
        QTest::newRow("bootloader mode") << std::optional<QString>() << std::optional<QString>();
    }

    void newerVersion()
    {
        QFETCH(std::optional<QString>, installed);
        QFETCH(std::optional<QString>, newer);
        const FirmwareManifest manifest = parseManifest(manifestJson({entry("1.9"), entry("1.10")}), "VG-100", kSource);
        const std::optional<FirmwareVersion> found = ::newerVersion(manifest, installed);
        // Only the version strings are compared, so the whole FirmwareVersion does not need to
        // match.
        QCOMPARE(found ? std::optional(found->version) : std::nullopt, newer);
        // A missing manifest also gives no newer version.
        QVERIFY(!::newerVersion(std::nullopt, QStringLiteral("1.0")));
    }

    void notesText_data()
    {
        QTest::addColumn<QJsonObject>("notes");
        QTest::addColumn<std::optional<QString>>("text");
        // Preference order is the requested language, then uk, then en, then another language;
        // with only pl and de present the expected result is DE, and empty notes give nullopt.
        QTest::newRow("own language") << QJsonObject{{"ru", "RU"}, {"uk", "UK"}, {"en", "EN"}} << std::optional<QString>("RU");
        QTest::newRow("Ukrainian next") << QJsonObject{{"uk", "UK"}, {"en", "EN"}} << std::optional<QString>("UK");
        QTest::newRow("English next") << QJsonObject{{"de", "DE"}, {"en", "EN"}} << std::optional<QString>("EN");
        QTest::newRow("any other") << QJsonObject{{"pl", "PL"}, {"de", "DE"}} << std::optional<QString>("DE");
        QTest::newRow("none") << QJsonObject() << std::optional<QString>();
    }

    void notesText()
    {
        QFETCH(QJsonObject, notes);
        const FirmwareManifest manifest = parseManifest(manifestJson({entry("1.0", {{"notes", notes}})}), "VG-100", kSource);
        // "ru" is the requested language in every row.
        QTEST(::notesText(manifest.versions.first(), "ru"), "text");
    }

    void firmwareModel()
    {
        // Expected: VG-250 is returned as is, while VG-250X and an unknown model (nullopt) both
        // resolve to VG-100.
        QCOMPARE(::firmwareModel(QStringLiteral("VG-250")), "VG-250");
        QCOMPARE(::firmwareModel(QStringLiteral("VG-250X")), "VG-100");
        QCOMPARE(::firmwareModel(std::nullopt), "VG-100");
    }
};

// Runs the tests under a QCoreApplication, since no GUI is needed.
QTEST_GUILESS_MAIN(TestFirmwareManifest)
#include "tst_firmwaremanifest.moc"

// SPDX-License-Identifier: MIT
#include "simseed.h"

#include "simfiles.h"

#include <QDir>
#include <algorithm>
#include <cmath>

namespace {

// splitmix64: small, fast and the same on every platform.
class SeedRandom
{
public:
    // The seed goes into the high half of the state and the stream number is mixed into all of it,
    // so each (seed, stream) pair starts its own sequence. Seeder gives each file a new stream, so
    // one file's draws never shift another's.
    SeedRandom(quint32 seed, quint32 stream)
        : m_state((quint64(seed) << 32) ^ (quint64(stream) * 0x9E3779B97F4A7C15ull))
    {
    }

    // The state only advances by a fixed step; a copy of it is scrambled for output. The sequence
    // is therefore a counter passed through a mixing function.
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A whole number from `low` to `high`, both included.
    int range(int low, int high) { return low + int(next() % quint64(high - low + 1)); }
    // A number from 0 up to (not including) 1.
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    // Example: chance(0.006) comes out true for about 6 calls in 1000.
    bool chance(double p) { return unit() < p; }

private:
    quint64 m_state;
};

// The three values are copied unchanged into every points record, A-scan and B-scan made from a
// plan.
struct Material
{
    int speed;
    int mode;
    int probe;
};

constexpr Material steel{5920, 0, 2};
constexpr Material thinSteel{5920, 0, 7};
constexpr Material coatedSteel{5920, 1, 9};
constexpr Material stainless{5740, 0, 5};

// One points file to write: how many records, the nominal wall in hundredths of a millimetre, and
// its start day.
struct PointsPlan
{
    QString name;
    int records;
    int nominal; // hundredths of a millimetre
    Material material;
    int startDay; // days after the seed's first day
};

// The A-scans of one project: how many, around which nominal wall, and from which day.
struct ScanPlan
{
    int count;
    int nominal;
    Material material;
    int startDay;
};

// One B-scan: the number of thickness values and its wall. `legacy` selects the old hundredths
// form and a fixed time in place of a work day.
struct BScanPlan
{
    int values;
    int nominal;
    Material material;
    int startDay;
    bool legacy;
};

// An empty name puts the project's files in the storage root. bScanFolder creates the B-scan
// folder even when no B-scans are planned.
struct ProjectPlan
{
    QString name;
    QList<PointsPlan> points;
    ScanPlan aScans;
    QList<BScanPlan> bScans;
    bool bScanFolder;
};

// A wall that lost metal unevenly: a slow drift, pits, a few saved readings without a value.
class WallModel
{
public:
    // The model draws from the caller's generator, so its values depend on where its calls fall
    // among the caller's own draws.
    WallModel(SeedRandom &random, int nominal)
        : m_random(random)
        , m_nominal(nominal)
    {
    }

    // Returns a thickness in hundredths, or 0 for a saved reading without a value. The loss does a
    // random walk held within 0..12% of nominal. Example for nominal 500: each step moves the loss
    // by at most ±5, the loss stays in 0..60, noise adds ±3, and a pit removes up to 150 more. The
    // result is never below 30 apart from the 0 case.
    int next()
    {
        if (m_random.chance(0.006))
            return 0;
        m_loss = std::clamp(m_loss + (m_random.unit() - 0.5) * 0.02 * m_nominal, 0.0, 0.12 * m_nominal);
        double value = m_nominal - m_loss + (m_random.unit() - 0.5) * 6;
        if (m_random.chance(0.01))
            value -= m_random.unit() * 0.3 * m_nominal; // a pit
        return std::max(30, int(std::lround(value)));
    }

private:
    SeedRandom &m_random;
    int m_nominal;
    double m_loss = 0;
};

class Seeder
{
public:
    // The first day comes from stream 0, which no file uses, so it depends only on the seed and
    // lies 0..40 days after a fixed day.
    Seeder(const QString &root, quint32 seed, const QString &serial)
        : m_root(root)
        , m_seed(seed)
        , m_serial(serial)
        , m_firstDay(QDate(2024, 2, 5).addDays(SeedRandom(seed, 0).range(0, 40)))
    {
    }

    // Files are written in plan order: points files, then A-scans, then B-scans. Each file takes
    // the next stream number, so reordering or inserting plans changes the content of every later
    // file.
    void project(const ProjectPlan &plan)
    {
        const QString folder = plan.name.isEmpty() ? m_root : m_root + u'/' + plan.name;
        // mkpath also creates the storage root when it is missing.
        QDir().mkpath(folder);
        for (const PointsPlan &points : plan.points)
            pointsFile(folder, points);
        aScans(folder, plan.aScans);
        if (plan.bScanFolder || !plan.bScans.isEmpty())
            QDir().mkpath(folder + u'/' + QLatin1String(simBScanFolder));
        for (const BScanPlan &bScan : plan.bScans)
            this->bScan(folder, bScan);
    }

    // A file made while the gauge's clock was not set: the earliest FAT time.
    void emptyPointsFile(const QString &project, const QString &name)
    {
        simWriteFile(m_root + u'/' + project + u'/' + name, simPointsHeader(m_serial),
            QDateTime(QDate(1980, 1, 1), QTime(0, 0)));
    }

private:
    // Times are counted on a UTC scale, which is fast and has no gaps; they are the
    // gauge's wall-clock times and become local time only where a file gets its time.
    QDateTime workStart(SeedRandom &random, int day) const
    {
        // Work begins 0..5400 seconds after 7:30, that is between 7:30 and 9:00, on the given day
        // counted from the first day.
        return QDateTime(m_firstDay.addDays(day), QTime(7, 30).addSecs(random.range(0, 5400)), Qt::UTC);
    }

    // Keeps the date and time digits but drops the UTC spec, so a file's time reads the same as
    // the gauge's wall clock on the host.
    static QDateTime local(const QDateTime &wallClock) { return QDateTime(wallClock.date(), wallClock.time()); }

    void pointsFile(const QString &folder, const PointsPlan &plan)
    {
        SeedRandom random(m_seed, ++m_stream);
        WallModel wall(random, plan.nominal);
        QDateTime when = workStart(random, plan.startDay);
        int inSession = 0;
        // A session holds 250..600 records. Within a session, records are 4..45 seconds apart, and
        // the first record keeps the work-start time.
        const int sessionLength = random.range(250, 600);
        QByteArray bytes = simPointsHeader(m_serial);
        // Reserves about 36 bytes per record; this only saves reallocations and does not limit the
        // size.
        bytes.reserve(bytes.size() + qsizetype(plan.records) * 36);
        for (int i = 0; i < plan.records; ++i) {
            if (++inSession > sessionLength) {
                inSession = 1;
                // daysTo counts from the first day, so the next session begins 1..3 days after the
                // current record's day, on a fresh morning.
                when = workStart(random, int(m_firstDay.daysTo(when.date())) + random.range(1, 3));
            } else if (i > 0) {
                when = when.addSecs(random.range(4, 45));
            }
            const SimPointsRecord record{when, wall.next(), plan.material.speed, plan.material.mode, plan.material.probe};
            simAppendPointsLine(bytes, record);
        }
        // The file's time is one second after its last record.
        simWriteFile(folder + u'/' + plan.name, bytes, local(when.addSecs(1)));
    }

    void aScans(const QString &folder, const ScanPlan &plan)
    {
        const QString scans = folder + u'/' + QLatin1String(simAScanFolder);
        QDir().mkpath(scans);
        SeedRandom random(m_seed, ++m_stream);
        QDateTime when = workStart(random, plan.startDay);
        for (int i = 0; i < plan.count; ++i) {
            // Scans are 1 minute to 2 hours apart, the first already one such step after the work
            // start.
            when = when.addSecs(random.range(60, 7200));
            // The last scan of a project with several is one taken without a reading.
            const bool noReading = plan.count > 2 && i == plan.count - 1;
            // A fresh WallModel is built for each scan, so its reading starts at zero loss; only
            // noise, a pit or the 0 case move it from nominal.
            const SimAScan scan = aScan(random, when, noReading ? 0 : WallModel(random, plan.nominal).next(),
                plan.material);
            simWriteFile(scans + u'/' + simScanFileName(when, QStringLiteral(".scan")), simAScanBytes(scan), local(when));
        }
    }

    // Builds the peaks: a remnant of the transmit pulse, up to four back-wall echoes at multiples
    // of the thickness, and noise peaks kept away from those echoes. All are sorted by depth and
    // cut to simAScanSlots.
    SimAScan aScan(SeedRandom &random, const QDateTime &when, int thickness, const Material &material) const
    {
        SimAScan scan;
        scan.serial = m_serial.toUInt();
        scan.when = when;
        scan.thickness = quint16(thickness);
        scan.speed = quint16(material.speed);
        scan.mode = quint8(material.mode);
        scan.probe = quint8(material.probe);
        scan.threshold = quint8(random.range(18, 32));
        // With threshold 18..32, the line level is 28..42. The pulse remnant and the echoes are
        // placed above it; the noise is placed below it.
        const int lineLevel = 60 - scan.threshold;
        // Example: thickness 500 gives a depth range of 2200, so echoes fit at 500, 1000, 1500 and
        // 2000. Thickness 0 gives the minimum range of 2000 and no echoes.
        const int depthRange = std::max(2000, thickness * 4 + 200);
        QList<SimAScanPeak> peaks;
        // What is left of the transmit pulse just under the surface.
        peaks.append({quint32(random.range(15, 60)), quint16(random.range(lineLevel + 4, 58)), 0});
        if (thickness > 0) {
            for (quint8 n = 1; n <= 4 && n * thickness <= depthRange; ++n) {
                const int level = std::max(lineLevel + 1, 54 - 8 * (n - 1) + random.range(-2, 2));
                peaks.append({quint32(n * thickness + random.range(-2, 2)), quint16(level), n});
            }
        }
        const int noise = random.range(10, 30);
        for (int i = 0; i < noise; ++i) {
            const int depth = random.range(80, depthRange);
            const bool nearEcho = std::any_of(peaks.cbegin(), peaks.cend(),
                [&](const SimAScanPeak &peak) { return std::abs(int(peak.depth) - depth) < 25; });
            if (!nearEcho)
                peaks.append({quint32(depth), quint16(random.range(2, std::max(3, lineLevel - 3))), 0});
        }
        std::sort(peaks.begin(), peaks.end(), [](const SimAScanPeak &a, const SimAScanPeak &b) { return a.depth < b.depth; });
        // The list is sorted by depth, so when there are more peaks than slots the deepest ones
        // are dropped.
        scan.peaks = peaks.mid(0, simAScanSlots);
        return scan;
    }

    void bScan(const QString &folder, const BScanPlan &plan)
    {
        SeedRandom random(m_seed, ++m_stream);
        SimBScan scan;
        scan.when = plan.legacy ? QDateTime(QDate(2023, 6, 14), QTime(9, 12).addSecs(random.range(0, 3600)), Qt::UTC)
                                : workStart(random, plan.startDay).addSecs(random.range(600, 20000));
        scan.serial = m_serial;
        scan.speed = plan.material.speed;
        scan.mode = plan.material.mode;
        scan.probe = plan.material.probe;
        scan.legacy = plan.legacy;
        // A smooth wall with a corroded stretch, noise and short lifts of the probe.
        const double centre = plan.values * (0.3 + 0.4 * random.unit());
        const double width = plan.values * (0.05 + 0.1 * random.unit());
        const double depth = plan.nominal * (0.1 + 0.2 * random.unit());
        int gap = 0;
        for (int i = 0; i < plan.values; ++i) {
            // Outside a lift, a lift starts with chance 1 in 100 and writes 1..5 zero values; the
            // first zero is written on the same step.
            if (gap == 0 && random.chance(0.01))
                gap = random.range(1, 5);
            if (gap > 0) {
                --gap;
                scan.values.append(0);
                continue;
            }
            // A bell-shaped dip: its full depth at the centre, and about 37% of it one width away.
            const double dip = depth * std::exp(-std::pow((i - centre) / width, 2));
            scan.values.append(std::max(30, int(std::lround(plan.nominal - dip + (random.unit() - 0.5) * 5))));
        }
        // Example: nominal 1000 makes the first value 1005. Only the first value is rewritten this
        // way.
        if (plan.legacy && !scan.values.isEmpty())
            scan.values[0] = plan.nominal / 100 * 100 + 5; // written as "N.5": 5 hundredths
        const QString name = simScanFileName(scan.when, QStringLiteral(".csv"));
        // The file's time marks the scan's end: one second per ten values plus one. Example: 300
        // values end 31 seconds after the start.
        simWriteFile(folder + u'/' + QLatin1String(simBScanFolder) + u'/' + name, simBScanBytes(scan),
            local(scan.when.addSecs(plan.values / 10 + 1)));
    }

    QString m_root;
    quint32 m_seed;
    QString m_serial;
    QDate m_firstDay;
    // Incremented before each use, so files take streams 1, 2, ... and stream 0 stays with the
    // first day.
    quint32 m_stream = 0;
};

} // namespace

SimSeedSelection simSeedStorage(const QString &root, quint32 seed, const QString &serial)
{
    // The first plan has an empty name, so its points file, A-scan and B-scan folder go straight
    // into the storage root.
    const QList<ProjectPlan> plans = {
        {QString(), {{QStringLiteral("0001.csv"), 4, 500, steel, 0}}, {1, 500, steel, 0}, {}, true},
        {QStringLiteral("0001"),
            {{QStringLiteral("0001.csv"), 12, 600, steel, 1}, {QStringLiteral("0002.csv"), 3, 600, steel, 2}},
            {2, 600, steel, 1},
            {{300, 1000, steel, 0, true}},
            true},
        {QStringLiteral("Boiler 3"),
            {{QStringLiteral("Tube row A.csv"), 150, 400, thinSteel, 5},
                {QStringLiteral("Tube row B.csv"), 1200, 400, thinSteel, 6}},
            {3, 400, thinSteel, 5},
            {{450, 400, thinSteel, 6, false}, {120, 450, thinSteel, 7, false}},
            true},
        {QStringLiteral("Pipeline DN500"),
            {{QStringLiteral("Section 1.csv"), 25000, 1270, steel, 10},
                {QStringLiteral("Section 2.csv"), 8000, 1270, steel, 80}},
            {4, 1270, steel, 12},
            {{2000, 1270, steel, 15, false}},
            true},
        {QStringLiteral("Резервуар Р-12"),
            {{QStringLiteral("Стінка.csv"), 60, 800, stainless, 100},
                {QStringLiteral("Днище.csv"), 400, 600, stainless, 101}},
            {1, 800, stainless, 100},
            {{600, 600, stainless, 101, false}},
            true},
        {QStringLiteral("Hull 2024"),
            {{QStringLiteral("Port side.csv"), 300, 1000, coatedSteel, 110},
                {QStringLiteral("Starboard.csv"), 280, 1000, coatedSteel, 111}},
            {2, 1000, coatedSteel, 110},
            {},
            false},
    };
    Seeder seeder(root, seed, serial);
    for (const ProjectPlan &plan : plans)
        seeder.project(plan);
    // Written after all projects, this adds a header-only file to "Boiler 3" whose time is the
    // earliest FAT time.
    seeder.emptyPointsFile(QStringLiteral("Boiler 3"), QStringLiteral("0001.csv"));
    // The selection names a file the plans above have just written, so the gauge starts with an
    // active points file.
    return {QStringLiteral("Boiler 3"), QStringLiteral("Tube row B.csv")};
}

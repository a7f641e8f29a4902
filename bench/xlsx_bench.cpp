// SPDX-License-Identifier: MIT
// buildXlsx of one 100,000-record points sheet, against libxlsxwriter writing the
// same cells with the same formats, plus buildXlsx's allocation high-water.
// BM_VersusLibxlsxwriter runs both in each iteration and reports cpuRatio (our
// CPU time, the file written, over libxlsxwriter's in its default mode) and
// sizeRatio (our file's size over its).
//
// Memory: this program replaces malloc and its relatives (forwarding to glibc's
// own entry points) and keeps the live total of malloc_usable_size and its peak,
// so QByteArray's buffers are counted as well as operator new. The high-water of
// one buildXlsx call above the level before it, divided by the output size, is
// the reported ratio; the input sheet is reported beside it.
#include "benchsupport.h"
#include "xlsx.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <atomic>
#include <ctime>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <xlsxwriter.h>

extern "C" {
// These are glibc's own allocator entry points. The replacements below forward to them so they
// never call themselves.
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
void __libc_free(void *);
}

namespace {

// g_live is the sum of usable sizes of blocks now allocated. g_peak is its highest value since
// BM_BuildXlsx last reset it.
std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};

// Adds a block's usable size, which can exceed the requested size. On failure,
// compare_exchange_weak reloads peak, so the loop ends once the stored peak is at least now.
void added(void *p)
{
    if (!p)
        return;
    // fetch_add returns the old total, so the size is added again to get the new one. For example,
    // live 1000 plus a 64-byte block gives now = 1064.
    const long long now = g_live.fetch_add((long long)malloc_usable_size(p), std::memory_order_relaxed)
                          + (long long)malloc_usable_size(p);
    long long peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

// Null is skipped, so free(nullptr) changes nothing.
void removed(void *p)
{
    if (p)
        g_live.fetch_sub((long long)malloc_usable_size(p), std::memory_order_relaxed);
}

} // namespace

extern "C" {
void *malloc(size_t n) noexcept
{
    void *p = __libc_malloc(n);
    added(p);
    return p;
}
void *calloc(size_t n, size_t size) noexcept
{
    void *p = __libc_calloc(n, size);
    added(p);
    return p;
}
void *realloc(void *old, size_t n) noexcept
{
    // The old block's size is read before the call, because realloc may free the old block.
    const long long before = old ? (long long)malloc_usable_size(old) : 0;
    void *p = __libc_realloc(old, n);
    // On success, or when n is 0, the old size is taken off and the result counted, with added
    // ignoring null. On failure the old block stays counted.
    if (p || n == 0) {
        g_live.fetch_sub(before, std::memory_order_relaxed);
        added(p);
    }
    return p;
}
void free(void *p) noexcept
{
    removed(p);
    __libc_free(p);
}
void *memalign(size_t alignment, size_t n) noexcept
{
    void *p = __libc_memalign(alignment, n);
    added(p);
    return p;
}
void *aligned_alloc(size_t alignment, size_t n) noexcept
{
    // aligned_alloc and posix_memalign both go through memalign, so all three are counted in one
    // place.
    return memalign(alignment, n);
}
int posix_memalign(void **out, size_t alignment, size_t n) noexcept
{
    void *p = memalign(alignment, n);
    if (!p)
        return 12; // ENOMEM
    *out = p;
    return 0;
}
}

namespace {

constexpr int kRecords = 100000;

// Seven columns as a points sheet has them, with the reading time as a date-time.
XlsxSheet pointsSheet()
{
    XlsxSheet sheet{QStringLiteral("Точки 2024-01-05"),
                    {{QStringLiteral("#"), XlsxColumnType::Int, 7},
                     {QStringLiteral("Дата"), XlsxColumnType::Date, {}},
                     {QStringLiteral("Час ПК"), XlsxColumnType::DateTime, {}},
                     {QStringLiteral("Товщина, мм"), XlsxColumnType::Num2, {}},
                     {QStringLiteral("Швидкість, м/с"), XlsxColumnType::Int, {}},
                     {QStringLiteral("Режим"), XlsxColumnType::Text, 9},
                     {QStringLiteral("Датчик"), XlsxColumnType::Text, 22}},
                    {}};
    const QStringList modes{QStringLiteral("Звичайний"), QStringLiteral("Ехо-ехо"), QStringLiteral("Мін.")};
    // The probe names contain '<', '>' and non-ASCII characters, so text cells need XML escaping
    // and multi-byte UTF-8.
    const QStringList probes{QStringLiteral("P112-5.0 (5 МГц, Ø10)"), QStringLiteral("PT-04 <high temp>"),
                             QStringLiteral("17")};
    const QDateTime start(QDate(2024, 1, 5), QTime(8, 0, 0, 0), Qt::LocalTime);
    sheet.rows.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        // Readings are 1537 ms apart, so 100000 records span 153700 s, about 42.7 hours, and the
        // Date column changes across days.
        const QDateTime at = start.addMSecs(qint64(i) * 1537);
        // Thickness is (400 + 37i mod 2600)/100, so row i = 1 gives 4.37, and speed steps
        // 5920..5980 by 10. Mode and probe cells are copies of the same shared QStrings, which the
        // UTF-8 cache in writeWithLibxlsxwriter relies on.
        sheet.rows.append({i + 1, at.date().toString(Qt::ISODate), at, (400 + (i * 37) % 2600) / 100.0,
                           5920 + (i % 7) * 10, modes[i % 3], probes[(i / 100) % 3]});
    }
    return sheet;
}

const XlsxSheet &sheet()
{
    // The sheet is built once on first use, and every benchmark and g_reportInput share it.
    static const XlsxSheet s = pointsSheet();
    return s;
}

void BM_BuildXlsx(benchmark::State &state)
{
    const XlsxSheet &s = sheet();
    const QList<XlsxSheet> sheets{s};
    qsizetype size = 0;
    double peakRatio = 0;
    for (auto _ : state) {
        // Setting the peak to the current total before each call makes g_peak − before this call's
        // high-water above its start. For example, 50 MB live, an 80 MB peak and a 10 MB output
        // give 3.0.
        const long long before = g_live.load();
        g_peak.store(before);
        const QByteArray bytes = buildXlsx(sheets);
        // Only the last iteration's ratio survives to be reported.
        peakRatio = double(g_peak.load() - before) / double(bytes.size());
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.counters["outputMB"] = double(size) / 1e6;
    state.counters["peakPerOutput"] = peakRatio;
}

// The same cells through libxlsxwriter into `path`; `constantMemory` selects its streaming mode.
bool writeWithLibxlsxwriter(const XlsxSheet &s, bool constantMemory, const char *path)
{
    const auto columns = lxw_col_t(s.columns.size());
    lxw_workbook_options options{};
    options.constant_memory = constantMemory;
    options.tmpdir = const_cast<char *>("/tmp");
    // tmpdir tells libxlsxwriter where to put its temporary files.
    lxw_workbook *book = workbook_new_opt(path, &options);
    lxw_worksheet *ws = workbook_add_worksheet(book, QString(s.name).toUtf8().constData());
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    // formats is indexed by int(XlsxColumnType), so the enum's values must fall in 0..7. Index 0
    // gets no format, and each other index gets either a built-in format number or a custom format
    // string.
    lxw_format *formats[8];
    const int builtin[8] = {0, 1, 0, 0, 0, 14, 21, 0};
    const char *custom[8] = {nullptr, nullptr, "0.0", "0.00", "0.000", nullptr, nullptr, "yyyy\\-mm\\-dd hh:mm:ss.000"};
    for (int t = 0; t < 8; ++t) {
        formats[t] = t == 0 ? nullptr : workbook_add_format(book);
        if (custom[t])
            format_set_num_format(formats[t], custom[t]);
        else if (t != 0)
            format_set_num_format_index(formats[t], uint8_t(builtin[t]));
    }
    for (lxw_col_t c = 0; c < columns; ++c)
        worksheet_set_column(ws, c, c, xlsxColumnWidth(s.columns[c]), nullptr);
    // Freezing keeps the header row in view. The autofilter spans the header plus all rows, rows
    // 0..100000 here.
    worksheet_freeze_panes(ws, 1, 0);
    worksheet_autofilter(ws, 0, 0, lxw_row_t(s.rows.size()), lxw_col_t(columns - 1));
    for (lxw_col_t c = 0; c < columns; ++c)
        worksheet_write_string(ws, 0, c, s.columns[c].header.toUtf8().constData(), bold);

    // Texts shared by many cells are converted to UTF-8 once, as buildXlsx escapes them once.
    QHash<const void *, QByteArray> utf8;
    for (qsizetype r = 0; r < s.rows.size(); ++r) {
        const CellRow &row = s.rows[r];
        for (lxw_col_t c = 0; c < columns; ++c) {
            const CellValue &v = row[c];
            const XlsxColumnType type = s.columns[c].type;
            lxw_format *f = formats[int(type)];
            const auto rowIndex = lxw_row_t(r + 1);
            // Numbers and date-times are written as numbers. Text in Date columns is converted to
            // a date serial, and any other text is written as a string.
            if (v.kind() == CellValue::Kind::Number) {
                worksheet_write_number(ws, rowIndex, c, v.number(), f);
            } else if (v.kind() == CellValue::Kind::DateTime) {
                worksheet_write_number(ws, rowIndex, c, *xlsxDateTimeSerial(v.dateTime()), f);
            } else if (type == XlsxColumnType::Date) {
                worksheet_write_number(ws, rowIndex, c, *xlsxDateSerial(v.text()), f);
            } else {
                // The cache is keyed by the QString's data pointer, so shared copies convert to
                // UTF-8 once. Equal texts in separate buffers get separate entries.
                auto it = utf8.find(v.text().constData());
                if (it == utf8.end())
                    it = utf8.insert(v.text().constData(), v.text().toUtf8());
                worksheet_write_string(ws, rowIndex, c, it->constData(), nullptr);
            }
        }
    }
    // Closing writes the file, and its result is the only failure reported.
    return workbook_close(book) == LXW_NO_ERROR;
}

const char *const kOurPath = "/tmp/velmora_xlsx_bench.xlsx";
const char *const kTheirPath = "/tmp/velmora_libxlsxwriter_bench.xlsx";

bool writeOurs(const QList<XlsxSheet> &sheets)
{
    QFile file(QString::fromLatin1(kOurPath));
    // The file is truncated, then filled from one buildXlsx call. A failed open or write returns
    // false.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(buildXlsx(sheets)) >= 0;
}

void BM_BuildXlsxToFile(benchmark::State &state)
{
    const QList<XlsxSheet> sheets{sheet()};
    for (auto _ : state) {
        if (!writeOurs(sheets))
            state.SkipWithError("cannot write /tmp");
    }
}

void BM_Libxlsxwriter(benchmark::State &state)
{
    const XlsxSheet &s = sheet();
    for (auto _ : state) {
        // range(0) is 0 for the default in-memory mode and 1 for constant_memory.
        if (!writeWithLibxlsxwriter(s, state.range(0) != 0, kTheirPath))
            state.SkipWithError("libxlsxwriter failed");
    }
}

// This is process CPU time across all threads, so work on helper threads counts too.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Both writers on the same sheet in each iteration, each writing its file.
void BM_VersusLibxlsxwriter(benchmark::State &state)
{
    const QList<XlsxSheet> sheets{sheet()};
    double ours = 0;
    double theirs = 0;
    for (auto _ : state) {
        const double start = cpuSeconds();
        if (!writeOurs(sheets))
            state.SkipWithError("cannot write /tmp");
        const double middle = cpuSeconds();
        if (!writeWithLibxlsxwriter(sheets.first(), false, kTheirPath))
            state.SkipWithError("libxlsxwriter failed");
        // Totals are accumulated across iterations, so cpuRatio is a ratio of sums. For example,
        // 2.0 s against 4.0 s gives 0.5.
        ours += middle - start;
        theirs += cpuSeconds() - middle;
    }
    state.counters["cpuRatio"] = ours / theirs;
    // The sizes come from the files left by the last iteration.
    state.counters["sizeRatio"] = double(QFileInfo(QString::fromLatin1(kOurPath)).size())
                                  / double(QFileInfo(QString::fromLatin1(kTheirPath)).size());
}

} // namespace

BENCHMARK(BM_BuildXlsx)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_BuildXlsxToFile)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_Libxlsxwriter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
// Each repetition runs the pair of writers once.
BENCHMARK(BM_VersusLibxlsxwriter)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// The input sheet's own size, once, for scale.
static const bool g_reportInput = [] {
    // This runs during static initialisation, before the benchmarks. It measures the live bytes
    // the finished sheet keeps, after its temporaries are freed.
    const long long before = g_live.load();
    sheet();
    std::fprintf(stderr, "input sheet: %.1f MB in %d records\n", double(g_live.load() - before) / 1e6, kRecords);
    return true;
}();

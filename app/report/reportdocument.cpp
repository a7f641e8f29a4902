// SPDX-License-Identifier: MIT
#include "reportdocument.h"

#include "apperror.h"
#include "formaterrors.h"
#include "measurementtables.h"

#include <QCoreApplication>
#include <algorithm>
#include <QDate>
#include <QPainter>

namespace report {

namespace {

// Up to this many sources, every page's footer carries each one's SHA-256; with more,
// a file's pages carry its own and the summary of files lists them all.
constexpr int kFooterHashes = 4;

QString key(const char *name)
{
    // Turns a Latin-1 literal into the QString key that ReportTexts looks up.
    return QString::fromLatin1(name);
}

// The file's analysis; an A-scan too short to read is no measurement file.
FileAnalysis analysed(const ReportSource &source, const Limits &limits)
{
    // Only FormatError is turned into the not-a-measurement error; any other exception leaves as
    // it is.
    try {
        return analyseFile(source, limits);
    } catch (const FormatError &) {
        throw AppError(LocalizedText{QStringLiteral("report.err.notMeasurement"), {{QStringLiteral("file"), source.name}}});
    }
}

// A table row's cells; the texts that repeat from row to row are made once.
class ReadingCells
{
public:
    // The three mark texts are looked up once per table rather than once per row.
    ReadingCells(const ReportTexts &texts, const Limits &limits)
        : m_texts(texts)
        , m_limits(limits)
        , m_belowMinimum(texts.t(key("report.mark.belowMin")))
        , m_belowTolerance(texts.t(key("report.mark.belowTol")))
        , m_aboveTolerance(texts.t(key("report.mark.aboveTol")))
    {
    }

    // A reading can carry several marks, e.g. below both the minimum and the lower tolerance gives
    // two joined by ", ". A thickness of 0 gets no marks, since each Limits test needs thickness >
    // 0, and shows "—". The seven cells follow the column order in readings().
    QStringList of(const Reading &reading)
    {
        QStringList marks;
        if (m_limits.belowMinimum(reading.thickness))
            marks.append(m_belowMinimum);
        if (m_limits.belowTolerance(reading.thickness))
            marks.append(m_belowTolerance);
        if (m_limits.aboveTolerance(reading.thickness))
            marks.append(m_aboveTolerance);
        return {QString::number(reading.number),
                date(reading.date),
                reading.time,
                reading.thickness > 0 ? m_texts.mm(reading.thickness) : QStringLiteral("—"),
                reading.speed ? QString::number(*reading.speed) : QString(),
                mode(reading.modeRaw),
                marks.join(QStringLiteral(", "))};
    }

private:
    // Only the last date is kept: consecutive readings of one day reuse its formatted text, and an
    // empty date gives an empty cell without calling m_texts.date.
    QString date(const QString &iso)
    {
        if (iso != m_dateIso) {
            m_dateIso = iso;
            m_date = iso.isEmpty() ? QString() : m_texts.date(iso);
        }
        return m_date;
    }

    // Each raw mode, nullopt included, is formatted once and then read from the hash.
    QString mode(std::optional<int> raw)
    {
        auto found = m_modes.constFind(raw);
        if (found == m_modes.cend())
            found = m_modes.insert(raw, m_texts.mode(raw));
        return *found;
    }

    const ReportTexts &m_texts;
    const Limits &m_limits;
    const QString m_belowMinimum;
    const QString m_belowTolerance;
    const QString m_aboveTolerance;
    QString m_dateIso;
    QString m_date;
    QHash<std::optional<int>, QString> m_modes;
};

} // namespace

// Members are initialised in declaration order: file is analysed before chart, which holds
// references to source and file, so a Part must stay where it is built; m_parts holds each one
// through a unique_ptr.
struct ReportDocument::Part
{
    Part(const ReportSource &source, const Limits &limits, const ReportTexts &texts, const QFont &chartFont)
        : source(source)
        , file(analysed(source, limits))
        , chart(source, file, texts, chartFont)
    {
    }

    const ReportSource &source;
    FileAnalysis file;
    ReportChart chart; // refers to the two above
};

ReportDocument::ReportDocument(const ReportInput &input, const ReportTexts &texts, const ReportFonts &fonts)
    : m_input(input)
    , m_texts(texts)
{
    // Each source is analysed and charted here with its own limits from the options and its gauge;
    // an error in any source leaves the constructor.
    for (const ReportSource &source : input.sources)
        m_parts.push_back(std::make_unique<Part>(source, limitsFor(input.options, source.gauge), texts, fonts.small));
}

ReportDocument::~ReportDocument() = default;

QString ReportDocument::title() const
{
    // A trimmed user title wins; otherwise one file gives its name, several give the first file's
    // section name, prefixed with the first file's project and " — " when it has one, e.g. "Tank —
    // a.csv".
    if (!m_input.options.title.trimmed().isEmpty())
        return m_input.options.title.trimmed();
    if (m_parts.empty())
        return m_texts.t(key("report.kind"));
    const ReportSource &first = m_parts.front()->source;
    const QString subject = m_parts.size() == 1 ? first.name : m_texts.t(QStringLiteral("report.section.") + first.section);
    return first.project.isEmpty() ? subject : first.project + QStringLiteral(" — ") + subject;
}

QStringList ReportDocument::hashLines(int file) const
{
    QStringList lines;
    // `file` -1 stands for pages of no single file. Up to four sources every page lists all
    // hashes; with more, a file's pages list its own only, and -1 gets just the line pointing to
    // the summary table: with six sources, file 2 gives one line.
    const bool all = m_parts.size() <= size_t(kFooterHashes);
    for (size_t i = 0; i < m_parts.size(); ++i) {
        if (all || int(i) == file) {
            lines.append(m_texts.t(key("report.hash"), {{QStringLiteral("name"), m_parts[i]->source.name},
                                                        {QStringLiteral("hash"), m_parts[i]->file.sha256}}));
        }
    }
    if (!all && file < 0)
        lines.append(m_texts.t(key("report.hashInTable")));
    return lines;
}

int ReportDocument::hashLineRoom() const
{
    // Footer room in lines: at least 1 even with no sources, at most kFooterHashes.
    return std::max(1, std::min(int(m_parts.size()), kFooterHashes));
}

void ReportDocument::layout(PageFlow &flow) const
{
    Blocks blocks(flow);
    // A single file uses index 0 throughout, so its hash is on the title page too.
    flow.setHashes(hashLines(m_parts.size() == 1 ? 0 : -1));
    titleBlock(blocks, flow);
    limitsBlock(blocks);
    if (m_parts.size() > 1)
        overview(blocks, flow);
    for (size_t i = 0; i < m_parts.size(); ++i) {
        // With several files, each opens a new page, the hash lines switched to that file's before
        // newPage.
        if (m_parts.size() > 1) {
            flow.setHashes(hashLines(int(i)));
            flow.newPage();
        }
        filePart(blocks, flow, *m_parts[i]);
    }
}

void ReportDocument::titleBlock(Blocks &blocks, PageFlow &flow) const
{
    const ReportOptions &options = m_input.options;
    blocks.paragraph(m_texts.t(key("report.kind")), flow.fonts().body, colours::muted);
    blocks.paragraph(title(), flow.fonts().title);
    blocks.gap(6);
    // Blank or whitespace-only fields show as a dash.
    const auto orDash = [](const QString &text) { return text.trimmed().isEmpty() ? QStringLiteral("—") : text.trimmed(); };
    // An invalid date falls back to today.
    const QDate date = options.date.isValid() ? options.date : QDate::currentDate();
    blocks.keyValues({{m_texts.t(key("report.object")), orDash(options.object)},
                      {m_texts.t(key("report.inspector")), orDash(options.inspector)},
                      {m_texts.t(key("report.organisation")), orDash(options.organisation)},
                      {m_texts.t(key("report.date")), m_texts.date(date)},
                      {m_texts.t(key("report.program")), QStringLiteral("Velmora %1").arg(QStringLiteral(VELMORA_VERSION))}});
}

void ReportDocument::limitsBlock(Blocks &blocks) const
{
    const ReportOptions &options = m_input.options;
    const QString notGiven = m_texts.t(key("report.notGiven"));
    // Values here are already millimetres, shown with two decimals, or "not given" when unset.
    const auto mm = [&](std::optional<double> value) {
        return value ? m_texts.fixed(*value, 2) + u' ' + m_texts.t(key("unit.mm")) : notGiven;
    };
    QString tolerance = m_texts.t(key("report.notKnown"));
    // The tolerance shown comes from the first file's limits alone, and only when both ends are
    // known; otherwise "not known".
    if (!m_parts.empty()) {
        const Limits &limits = m_parts.front()->file.limits;
        if (limits.toleranceMin && limits.toleranceMax) {
            tolerance = m_texts.t(key("report.toleranceValue"), {{QStringLiteral("min"), m_texts.mm(*limits.toleranceMin)},
                                                                 {QStringLiteral("max"), m_texts.mm(*limits.toleranceMax)}});
        }
    }
    blocks.heading(m_texts.t(key("report.limits")));
    blocks.keyValues({{m_texts.t(key("report.nominal")), mm(options.nominalMm)},
                      {m_texts.t(key("report.minimum")), mm(options.minimumMm)},
                      {m_texts.t(key("report.tolerance")), tolerance}});
    blocks.paragraph(m_texts.t(key("report.rules")), blocks.fonts().small, colours::muted);
}

void ReportDocument::overview(Blocks &blocks, PageFlow &flow) const
{
    blocks.heading(m_texts.t(key("report.overview")), 80);
    // The lambda is called at once to copy every part's analysis into the list overallVerdict
    // takes.
    const Verdict overall = overallVerdict([this] {
        QList<FileAnalysis> files;
        for (const auto &part : m_parts)
            files.append(part->file);
        return files;
    }());
    blocks.badge(verdictText(overall), verdictColour(overall), m_texts.t(key("report.overall")));
    // The eight shares add up to 1.00.
    TableWriter table(flow, {{m_texts.t(key("report.col.file")), 0.22},
                             {m_texts.t(key("report.col.n")), 0.07, Qt::AlignRight},
                             {m_texts.t(key("report.col.min")), 0.09, Qt::AlignRight},
                             {m_texts.t(key("report.col.max")), 0.10, Qt::AlignRight},
                             {m_texts.t(key("report.col.mean")), 0.12, Qt::AlignRight},
                             {m_texts.t(key("report.col.sd")), 0.08, Qt::AlignRight},
                             {m_texts.t(key("report.col.below")), 0.14, Qt::AlignRight},
                             {m_texts.t(key("report.col.verdict")), 0.18}});
    table.header();
    // With more than kFooterHashes sources the footers no longer carry every hash, so each file's
    // hash gets its own row here.
    const bool hashesHere = m_parts.size() > size_t(kFooterHashes);
    for (const auto &part : m_parts) {
        const FileAnalysis &file = part->file;
        const std::optional<StatsSnapshot> &stats = file.stats;
        // StatsSnapshot fields are hundredths: a mean of 312.4 divided by 100 shows as "3.12" with
        // two decimals.
        const auto number = [&](double StatsSnapshot::*field, int decimals) {
            return stats ? m_texts.fixed((*stats).*field / 100, decimals) : QStringLiteral("—");
        };
        const QStringList cells{part->source.name,
                                QString::number(stats ? stats->n : 0),
                                number(&StatsSnapshot::min, 2),
                                number(&StatsSnapshot::max, 2),
                                number(&StatsSnapshot::mean, 2),
                                number(&StatsSnapshot::sd, 3),
                                countText(file.belowMinimum, stats ? stats->n : 0, file.limits.minimum.has_value()),
                                verdictText(file.verdict)};
        // Only failing files get a tinted row.
        const std::optional<QColor> fill = file.verdict == Verdict::Fail ? std::optional(colours::failRow) : std::nullopt;
        table.row(cells, fill);
        if (hashesHere)
            table.row({QStringLiteral("SHA-256 ") + file.sha256});
    }
}

void ReportDocument::filePart(Blocks &blocks, PageFlow &flow, const Part &part) const
{
    // keepWith 120 keeps the file heading on a page with the start of its content.
    blocks.heading(m_texts.t(key("report.fileHeading"), {{QStringLiteral("name"), part.source.name}}), 120);
    // Files with no project use the text that omits it.
    blocks.paragraph(m_texts.t(key(part.source.project.isEmpty() ? "report.fileWhereRoot" : "report.fileWhere"),
                               {{QStringLiteral("project"), part.source.project},
                                                         {QStringLiteral("section"), m_texts.t(QStringLiteral("report.section.") + part.source.section)}}),
                     flow.fonts().body, colours::muted);
    traceability(blocks, part);
    summary(blocks, part);
    chart(blocks, flow, part);
    readings(blocks, flow, part);
}

void ReportDocument::traceability(Blocks &blocks, const Part &part) const
{
    const FileAnalysis &file = part.file;
    const GaugeDetails &gauge = part.source.gauge;
    const QString unknown = m_texts.t(key("report.notKnown"));
    const auto orUnknown = [&unknown](const QString &text) { return text.isEmpty() ? unknown : text; };
    QStringList speeds, modes, probes;
    for (const int speed : file.speeds)
        speeds.append(QString::number(speed) + u' ' + m_texts.t(key("unit.ms")));
    for (const std::optional<int> &mode : file.modes)
        modes.append(m_texts.mode(mode));
    for (const int probe : file.probes)
        probes.append(probeTypeName(probe).value_or(QString::number(probe)));
    const QString separator = QStringLiteral(", ");
    QString period = unknown;
    if (!file.firstTime.isEmpty()) {
        // The first ten characters are read as the ISO date and formatted; the rest, the time, is
        // appended unchanged. One value when first and last agree.
        const auto when = [this](const QString &text) { return m_texts.date(text.left(10)) + text.mid(10); };
        period = file.firstTime == file.lastTime ? when(file.firstTime) : when(file.firstTime) + QStringLiteral(" — ") + when(file.lastTime);
    }
    blocks.heading(m_texts.t(key("report.trace")));
    blocks.keyValues({{m_texts.t(key("report.gaugeModel")), orUnknown(gauge.model)},
                      {m_texts.t(key("report.serial")), orUnknown(gauge.serial.isEmpty() ? file.serial : gauge.serial)},
                      {m_texts.t(key("report.firmware")), orUnknown(gauge.firmware)},
                      {m_texts.t(key("report.probe")), orUnknown(probes.join(separator))},
                      {m_texts.t(key("report.velocity")), orUnknown(speeds.join(separator))},
                      {m_texts.t(key("report.mode")), orUnknown(modes.join(separator))},
                      {m_texts.t(key("report.period")), period}});
    // A call of its own so the hash is set in the bold monospace font.
    blocks.keyValues({{m_texts.t(key("report.sha")), file.sha256}}, &blocks.fonts().monoBold);
}

void ReportDocument::summary(Blocks &blocks, const Part &part) const
{
    const FileAnalysis &file = part.file;
    const Limits &limits = file.limits;
    const qint64 n = file.stats ? file.stats->n : 0;
    const QString none = QStringLiteral("—");
    // m_texts.mm takes hundredths, while the standard deviation below is divided by 100 and shown
    // with three decimals.
    const auto mm = [this, &none](const std::optional<StatsSnapshot> &stats, double StatsSnapshot::*field) {
        return stats ? m_texts.mm((*stats).*field) + u' ' + m_texts.t(key("unit.mm")) : none;
    };
    QString minimum = none;
    if (file.minimum) {
        const Reading &at = *file.minimum;
        // The text without date and time is used when the minimum has no date.
        minimum = m_texts.t(key(at.date.isEmpty() ? "report.minAtNoTime" : "report.minAt"),
                            {{QStringLiteral("value"), m_texts.mm(at.thickness)},
                             {QStringLiteral("n"), at.number},
                             {QStringLiteral("date"), m_texts.date(at.date)},
                             {QStringLiteral("time"), at.time}});
    }
    blocks.heading(m_texts.t(key("report.summary")));
    blocks.keyValues({{m_texts.t(key("report.readings")), QString::number(n)},
                      {m_texts.t(key("report.zeros")), QString::number(file.zeros)},
                      {m_texts.t(key("report.min")), minimum},
                      {m_texts.t(key("report.max")), mm(file.stats, &StatsSnapshot::max)},
                      {m_texts.t(key("report.mean")), mm(file.stats, &StatsSnapshot::mean)},
                      {m_texts.t(key("report.sd")), file.stats ? m_texts.fixed(file.stats->sd / 100, 3) + u' ' + m_texts.t(key("unit.mm")) : none},
                      {m_texts.t(key("report.belowMin")), countText(file.belowMinimum, n, limits.minimum.has_value())},
                      {m_texts.t(key("report.belowTol")), countText(file.belowTolerance, n, limits.toleranceMin.has_value())},
                      {m_texts.t(key("report.aboveTol")), countText(file.aboveTolerance, n, limits.toleranceMax.has_value())}});
    blocks.gap(4);
    // `min` is only supplied when a minimum limit is set; the caption follows the verdict,
    // NoLimits falling to the "none" text.
    QVariantMap vars{{QStringLiteral("count"), file.belowMinimum}};
    if (limits.minimum)
        vars.insert(QStringLiteral("min"), m_texts.mm(*limits.minimum));
    const char *caption = file.verdict == Verdict::Pass ? "report.caption.pass"
                          : file.verdict == Verdict::Fail ? "report.caption.fail"
                          : file.verdict == Verdict::NoReadings ? "report.caption.empty"
                                                                 : "report.caption.none";
    blocks.badge(verdictText(file.verdict), verdictColour(file.verdict), m_texts.t(key(caption), vars));
}

void ReportDocument::chart(Blocks &blocks, PageFlow &flow, const Part &part) const
{
    const QStringList notes = part.chart.notes();
    // Without a chart only 20 points are kept with the heading.
    blocks.heading(m_texts.t(key("report.chart")), part.chart.shown() ? ReportChart::kHeight + 20 : 20);
    if (part.chart.shown()) {
        // Drawn only when the flow draws; the advance below happens on both passes.
        if (QPainter *painter = flow.painter())
            part.chart.paint(*painter, QRectF(flow.left(), flow.y(), flow.width(), ReportChart::kHeight));
        flow.advance(ReportChart::kHeight + 4);
    }
    for (const QString &note : notes)
        blocks.paragraph(note, flow.fonts().small, colours::muted);
}

TableMode ReportDocument::tableMode(const Part &part) const
{
    const TableMode mode = m_input.options.table;
    if (mode != TableMode::Auto)
        return mode;
    // Auto lists every reading up to kAutoTableLimit readings and only those outside beyond it.
    return part.file.readings <= kAutoTableLimit ? TableMode::All : TableMode::Outside;
}

void ReportDocument::readings(Blocks &blocks, PageFlow &flow, const Part &part) const
{
    const FileAnalysis &file = part.file;
    const TableMode mode = tableMode(part);
    const QVariantMap vars{{QStringLiteral("n"), file.readings},
                           {QStringLiteral("count"), file.outside},
                           {QStringLiteral("limit"), kAutoTableLimit}};
    blocks.heading(m_texts.t(key("report.table")));
    if (mode == TableMode::None) {
        blocks.paragraph(m_texts.t(key("report.table.none")), flow.fonts().body);
        return;
    }
    // Marks an Outside table chosen by Auto so the paragraph can say why not all readings are
    // listed.
    const bool automatic = m_input.options.table == TableMode::Auto && mode == TableMode::Outside;
    blocks.paragraph(m_texts.t(key(mode == TableMode::All ? "report.table.all"
                                   : automatic           ? "report.table.outsideAuto"
                                                         : "report.table.outside"),
                               vars),
                     flow.fonts().body);
    // With no minimum or tolerance nothing can be outside, so a note replaces an empty table.
    if (mode == TableMode::Outside && !file.limits.any()) {
        blocks.paragraph(m_texts.t(key("report.table.noLimits")), flow.fonts().body);
        return;
    }
    TableWriter table(flow, {{m_texts.t(key("report.col.number")), 0.08, Qt::AlignRight},
                             {m_texts.t(key("report.col.date")), 0.13},
                             {m_texts.t(key("report.col.time")), 0.10},
                             {m_texts.t(key("report.col.thickness")), 0.15, Qt::AlignRight},
                             {m_texts.t(key("report.col.speed")), 0.15, Qt::AlignRight},
                             {m_texts.t(key("report.col.mode")), 0.10},
                             {m_texts.t(key("report.col.mark")), 0.29}});
    table.header();
    const Limits &limits = file.limits;
    // Built once per table so its date and mode caches span every row.
    ReadingCells cells(m_texts, limits);
    const auto row = [&](const Reading &reading) {
        std::optional<QColor> fill;
        // Readings below the minimum get the fail tint; those only outside the tolerance get the
        // flag tint.
        if (limits.outside(reading.thickness))
            fill = limits.belowMinimum(reading.thickness) ? colours::failRow : colours::flagRow;
        table.row(cells.of(reading), fill);
    };
    // The readings outside were kept as the file was read; the whole table reads it again.
    if (mode == TableMode::Outside)
        std::for_each(file.outsideReadings.cbegin(), file.outsideReadings.cend(), row);
    else
        forEachReading(part.source, row);
}

QString ReportDocument::verdictText(Verdict verdict) const
{
    switch (verdict) {
    case Verdict::Pass:
        return m_texts.t(key("report.verdict.pass"));
    case Verdict::Fail:
        return m_texts.t(key("report.verdict.fail"));
    case Verdict::NoReadings:
        return m_texts.t(key("report.verdict.empty"));
    // NoLimits and any value outside the switch give the "none" text.
    case Verdict::NoLimits:
        break;
    }
    return m_texts.t(key("report.verdict.none"));
}

QColor ReportDocument::verdictColour(Verdict verdict) const
{
    // Only Pass and Fail have colours of their own; every other verdict is neutral.
    return verdict == Verdict::Pass ? colours::pass : verdict == Verdict::Fail ? colours::fail : colours::neutral;
}

QString ReportDocument::countText(qint64 count, qint64 whole, bool known) const
{
    // Without that limit the count means nothing, so "not given" is shown instead of "0 (…)".
    if (!known)
        return m_texts.t(key("report.notGiven"));
    return QStringLiteral("%1 (%2)").arg(count).arg(m_texts.share(count, whole));
}

} // namespace report

// SPDX-License-Identifier: MIT
#include "reportform.h"

#include "format.h"
#include "keyvaluestore.h"
#include "localization.h"
#include "storagenames.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>

namespace {

const QString kObject = QStringLiteral("object");
const QString kNominal = QStringLiteral("nominal");
const QString kMinimum = QStringLiteral("minimum");
// The first entry of each list is the starting choice of a new form and the fallback that read()
// uses for a value not in the list.
const QStringList kTables{QStringLiteral("auto"), QStringLiteral("all"), QStringLiteral("outside"), QStringLiteral("none")};
const QStringList kPapers{QStringLiteral("a4"), QStringLiteral("letter")};
// Far above any wall a gauge measures; keeps the hundredths well inside int.
constexpr int kMaxMillimetres = 100000;

// Remembered limits are JSON numbers in hundredths: 1050 shows as 10.50 in the language's format.
// A missing key or null shows as an empty field.
QString limitText(const QJsonValue &hundredths)
{
    return hundredths.isDouble() ? formatFixed(hundredths.toInt() / 100.0, 2) : QString();
}

// An absent limit is stored as JSON null, which limitText reads back as an empty field.
QJsonValue limitValue(const std::optional<int> &hundredths)
{
    return hundredths ? QJsonValue(*hundredths) : QJsonValue();
}

} // namespace

ReportForm::ReportForm(KeyValueStore *settings)
    : m_settings(settings)
{
}

QVariantMap ReportForm::defaults(const QString &project, const QString &subject, const QDate &today) const
{
    // Without settings every stored text reads empty, so the form starts blank except for the
    // title and date.
    const auto stored = [this](const QString &key) { return m_settings ? m_settings->read(key).value_or(QString()) : QString(); };
    // Missing or unparsable JSON gives an empty object, so no project has remembered values.
    const QJsonObject projects = QJsonDocument::fromJson(stored(kProjectsKey).toUtf8()).object();
    const QJsonObject remembered = projects.value(project).toObject();
    // With a project the title is its display name, a dash, then the subject; an empty project
    // gives the subject alone.
    const QString title = project.isEmpty() ? subject : projectDisplayName(project) + QStringLiteral(" — ") + subject;
    return {{QStringLiteral("title"), title},
            {kObject, remembered.value(kObject).toString()},
            {QStringLiteral("inspector"), stored(kInspectorKey)},
            {QStringLiteral("organisation"), stored(kOrganisationKey)},
            {QStringLiteral("date"), today.toString(Localization::instance().dateFormat())},
            {kNominal, limitText(remembered.value(kNominal))},
            {kMinimum, limitText(remembered.value(kMinimum))},
            {QStringLiteral("table"), kTables.first()},
            {QStringLiteral("paper"), kPapers.first()}};
}

ReportForm::Limit ReportForm::readLimit(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // The language's decimal sign; a dot too where the comma is the sign, since
    // there a dot can only mean the same. No digit grouping.
    const bool commaLanguage = Localization::instance().decimalSign() == QLatin1Char(',');
    static const QRegularExpression dotOnly(QStringLiteral("^(-?)(\\d+)(?:\\.(\\d+))?$"));
    static const QRegularExpression either(QStringLiteral("^(-?)(\\d+)(?:[.,](\\d+))?$"));
    // Where the sign is a dot, "10,5" does not match and is Unreadable; where it is a comma, both
    // "10,5" and "10.5" match. Grouped digits such as "1 000" match neither.
    const QRegularExpressionMatch match = (commaLanguage ? either : dotOnly).match(trimmed);
    if (!match.hasMatch())
        return {Limit::State::Unreadable};
    // Builds the number from the integer and fraction captures with a trailing zero, so a missing
    // fraction still parses: "10" gives "10.0" and "10,5" gives "10.50", both read with a dot. The
    // sign is captured apart, so mm is never negative here.
    const double mm = QString(match.captured(2) + QLatin1Char('.') + match.captured(3) + QLatin1Char('0')).toDouble();
    // Checked before scaling, so mm * 100 stays within int when converted below.
    if (mm > kMaxMillimetres)
        return {Limit::State::Unreadable};
    // Rounds to the nearest hundredth, halves away from zero: 0.125 gives 12.5, which becomes 13.
    const int hundredths = int(std::lround(mm * 100));
    // "-0" and "-0.00" round to 0 and are accepted as 0, not refused as Negative.
    if (!match.captured(1).isEmpty() && hundredths != 0)
        return {Limit::State::Negative};
    return {Limit::State::Value, hundredths};
}

QString ReportForm::limitProblem(const QString &text)
{
    switch (readLimit(text).state) {
    case Limit::State::Unreadable:
        // The example is 9 with two decimals, written with the language's decimal sign.
        return translate(QStringLiteral("storage.report.err.number"), {{QStringLiteral("example"), formatFixed(9, 2)}});
    case Limit::State::Negative:
        return translate(QStringLiteral("storage.report.err.negative"));
    default:
        return {};
    }
}

QString ReportForm::minimumProblem(const QString &nominal, const QString &minimum)
{
    // The minimum's own problem comes first; the order check runs only when both texts are values,
    // so an empty nominal or minimum never raises it.
    if (const QString problem = limitProblem(minimum); !problem.isEmpty())
        return problem;
    const Limit nominalLimit = readLimit(nominal);
    const Limit minimumLimit = readLimit(minimum);
    if (nominalLimit.state == Limit::State::Value && minimumLimit.state == Limit::State::Value
        && minimumLimit.hundredths > nominalLimit.hundredths)
        return translate(QStringLiteral("storage.report.err.order"));
    return {};
}

QString ReportForm::dateProblem(const QString &text)
{
    const QString format = Localization::instance().dateFormat();
    if (QDate::fromString(text.trimmed(), format).isValid())
        return {};
    // The example is a fixed date shown in the current format, so the message matches what the
    // field expects.
    return translate(QStringLiteral("storage.report.err.date"), {{QStringLiteral("example"), QDate(2026, 3, 31).toString(format)}});
}

std::optional<ReportForm::Fields> ReportForm::read(const QVariantMap &values)
{
    const auto text = [&values](const QString &key) { return values.value(key).toString().trimmed(); };
    const QString nominal = text(kNominal);
    const QString minimum = text(kMinimum);
    const QString date = text(QStringLiteral("date"));
    // minimumProblem already covers the minimum's own problem. Any problem returns nothing, which
    // leaves create() without a report.
    if (!limitProblem(nominal).isEmpty() || !minimumProblem(nominal, minimum).isEmpty() || !dateProblem(date).isEmpty())
        return std::nullopt;
    const auto limit = [](const QString &typed) {
        const Limit read = readLimit(typed);
        // An empty text becomes no limit; after the checks above, any other text is a Value here.
        return read.state == Limit::State::Value ? std::optional(read.hundredths) : std::nullopt;
    };
    const auto choice = [&text](const QString &key, const QStringList &allowed) {
        const QString chosen = text(key);
        // A missing or unknown choice falls back to the list's first entry, "auto" or "a4".
        return allowed.contains(chosen) ? chosen : allowed.first();
    };
    return Fields{text(QStringLiteral("title")),
                  text(kObject),
                  text(QStringLiteral("inspector")),
                  text(QStringLiteral("organisation")),
                  QDate::fromString(date, Localization::instance().dateFormat()),
                  limit(nominal),
                  limit(minimum),
                  choice(QStringLiteral("table"), kTables),
                  choice(QStringLiteral("paper"), kPapers)};
}

void ReportForm::remember(const QString &project, const Fields &fields)
{
    if (!m_settings)
        return;
    m_settings->write(kInspectorKey, fields.inspector);
    m_settings->write(kOrganisationKey, fields.organisation);
    // Read, change, write: other projects' entries are kept, and this project's entry is replaced
    // whole.
    QJsonObject projects = QJsonDocument::fromJson(m_settings->read(kProjectsKey).value_or(QString()).toUtf8()).object();
    projects.insert(project, QJsonObject{{kObject, fields.object},
                                         {kNominal, limitValue(fields.nominal)},
                                         {kMinimum, limitValue(fields.minimum)}});
    // Written back as compact JSON text, the form defaults() parses.
    m_settings->write(kProjectsKey, QString::fromUtf8(QJsonDocument(projects).toJson(QJsonDocument::Compact)));
}

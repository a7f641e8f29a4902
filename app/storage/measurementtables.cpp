// SPDX-License-Identifier: MIT
#include "measurementtables.h"

#include "localization.h"

#include <algorithm>
#include <array>

// Unknown, and any value outside the enum, falls out of the switch to the shared "unknown".
QString modeKindKey(ModeKind kind)
{
    switch (kind) {
    case ModeKind::Se:
        return QStringLiteral("se");
    case ModeKind::Eee:
        return QStringLiteral("eee");
    case ModeKind::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QString modeText(std::optional<int> raw)
{
    return modeText(raw, Localization::instance());
}

QString modeText(std::optional<int> raw, const Localization &localization)
{
    // Without a number the result is a literal "?", not a translated text.
    if (!raw)
        return QStringLiteral("?");
    switch (modeKind(raw)) {
    case ModeKind::Se:
        return localization.t(QStringLiteral("mode.se"));
    case ModeKind::Eee:
        return localization.t(QStringLiteral("mode.eee"));
    case ModeKind::Unknown:
        break;
    }
    // Any raw number other than 0, 1 or 3 reaches here with its value passed as "n", so 7 fills
    // the "method 7" form.
    return localization.t(QStringLiteral("mode.other"), {{QStringLiteral("n"), *raw}});
}

std::optional<QString> probeTypeName(int id)
{
    // "П" is U+041F and "Б" U+0411; every other letter is Latin.
    static const std::array<const char16_t *, 10> names{
        u"\u041F111-2.5-K12",
        u"\u041F111-5-K12",
        u"\u041F111-10-K6",
        u"\u041F112-2.5-12/2-A-01",
        u"\u041F112-5-10/2-A-01",
        u"\u041F112-5-6/2-A-01",
        u"\u041F112-10-6/2-A-01",
        u"\u041F112-5-4x4-\u0411T",
        u"\u041F112-5-12/2-\u0411T",
        u"\u041F112-5-10/2-A-05",
    };
    // Ids are 1-based: id 1 reads names[0] and id 10 reads names[9]; 0, negatives and 11 or more
    // give nothing.
    if (id < 1 || id > int(names.size()))
        return std::nullopt;
    return QString::fromUtf16(names[size_t(id - 1)]);
}

QString probeNote(int id)
{
    // For an id outside the table, the translated unknown-probe name is used, but the numeric id
    // is still shown.
    const QString name = probeTypeName(id).value_or(translate(QStringLiteral("probe.unknown")));
    return name + QStringLiteral(" (id ") + QString::number(id) + QStringLiteral(") \u2014 ")
        + translate(QStringLiteral("probe.legacyNote"));
}

int thresholdLevel(int threshold)
{
    // For a threshold of 20 the level is 40. A threshold of 70 gives -10, clamped to 0, and -5
    // gives 65, clamped to 60.
    return std::clamp(60 - threshold, 0, 60);
}

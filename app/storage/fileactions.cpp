// SPDX-License-Identifier: MIT
#include "fileactions.h"

namespace {

// Only "metr" sections hold points files, and new file, rename and make-active are offered only
// there.
bool isPoints(const FileActions::Section &section)
{
    return section.kind == QLatin1String("metr");
}

// Points files and B-scans export to workbooks.
bool exports(const FileActions::Section &section)
{
    return isPoints(section) || section.kind == QLatin1String("b");
}

// The gauge's points file that new measurements do not go to yet.
bool canMakeActive(const FileActions::Section &section, const QStringList &names, const QString &active)
{
    // Needs exactly one file, in a section on the gauge, that is not already the active one:
    // ticked {"2.csv"} with active "2.csv" gives false.
    return isPoints(section) && section.device && names.size() == 1 && names.first() != active;
}

// Missing keys read as an empty kind and false flags, so an incomplete map offers nothing that
// needs a writable or device section.
FileActions::Section sectionOf(const QVariantMap &value)
{
    return {value.value(QStringLiteral("kind")).toString(), value.value(QStringLiteral("device")).toBool(),
            value.value(QStringLiteral("writable")).toBool()};
}

} // namespace

// New file depends only on the section, not on the ticks; xlsxBook needs one ticked file and
// xlsxFiles two or more, so three ticked points files turn on both.
FileActions::Toolbar FileActions::toolbar(const Section &section, const QStringList &ticked, const QString &active)
{
    const bool writablePoints = isPoints(section) && section.writable;
    return {.newFile = writablePoints,
            .makeActive = canMakeActive(section, ticked, active),
            .rename = writablePoints && ticked.size() == 1,
            .xlsxBook = exports(section) && !ticked.isEmpty(),
            .xlsxFiles = exports(section) && ticked.size() > 1,
            .remove = section.writable && !ticked.isEmpty()};
}

// With {"a", "b"} ticked, a click on "a" acts on both, but a click on "c" acts on "c" alone; a
// single ticked file never widens the target.
QStringList FileActions::targets(const QString &clicked, const QStringList &ticked)
{
    return ticked.size() > 1 && ticked.contains(clicked) ? ticked : QStringList{clicked};
}

// Remove depends only on the section, since targets from targets() always hold at least the
// clicked file.
FileActions::Menu FileActions::menu(const Section &section, const QStringList &targets, const QString &active)
{
    const bool one = targets.size() == 1;
    return {.makeActive = canMakeActive(section, targets, active),
            .rename = one && isPoints(section) && section.writable,
            .saveToPc = one,
            .exportOne = one && exports(section),
            .exportMany = !one && exports(section),
            .remove = section.writable};
}

// The map keys repeat the Toolbar field names, which is what the views read.
QVariantMap FileActions::toolbarOf(const QVariantMap &section, const QStringList &ticked, const QString &active)
{
    const Toolbar shown = toolbar(sectionOf(section), ticked, active);
    return {{QStringLiteral("newFile"), shown.newFile},     {QStringLiteral("makeActive"), shown.makeActive},
            {QStringLiteral("rename"), shown.rename},       {QStringLiteral("xlsxBook"), shown.xlsxBook},
            {QStringLiteral("xlsxFiles"), shown.xlsxFiles}, {QStringLiteral("remove"), shown.remove}};
}

QVariantMap FileActions::menuOf(const QVariantMap &section, const QStringList &targets, const QString &active)
{
    const Menu shown = menu(sectionOf(section), targets, active);
    return {{QStringLiteral("makeActive"), shown.makeActive}, {QStringLiteral("rename"), shown.rename},
            {QStringLiteral("saveToPc"), shown.saveToPc},     {QStringLiteral("exportOne"), shown.exportOne},
            {QStringLiteral("exportMany"), shown.exportMany}, {QStringLiteral("remove"), shown.remove}};
}

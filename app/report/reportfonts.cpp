// SPDX-License-Identifier: MIT
#include "reportfonts.h"

#include <QFontDatabase>
#include <QStringList>
#include <mutex>

namespace report {

namespace {

const char *const kFontFolder = "/usr/share/fonts/truetype/dejavu/";

// The families the files give, or the default family where a file is missing.
struct Families
{
    QString sans;
    QString mono;
};

QString familyOf(const char *file)
{
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kFontFolder) + QString::fromLatin1(file));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
}

const Families &families()
{
    static Families loaded;
    static std::once_flag once;
    std::call_once(once, [] {
        loaded.sans = familyOf("DejaVuSans.ttf");
        familyOf("DejaVuSans-Bold.ttf");
        loaded.mono = familyOf("DejaVuSansMono.ttf");
        familyOf("DejaVuSansMono-Bold.ttf");
    });
    return loaded;
}

QFont font(const QString &family, int pixels, bool bold = false)
{
    QFont f(family);
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    // No shaping, so no ligatures: "ff" in a hash must stay two letters for a reader
    // who searches or copies the text.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

} // namespace

ReportFonts ReportFonts::load()
{
    const Families &f = families();
    return {font(f.sans, 9), font(f.sans, 9, true), font(f.sans, 8), font(f.sans, 8, true),
            font(f.sans, 13, true), font(f.sans, 18, true), font(f.mono, 7), font(f.mono, 8, true)};
}

} // namespace report

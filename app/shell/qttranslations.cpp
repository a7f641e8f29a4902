// SPDX-License-Identifier: MIT
#include "qttranslations.h"

#include "localization.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QtTranslations::QtTranslations(Localization &localization, QString folder, QObject *parent)
    : QObject(parent)
    , m_localization(localization)
    , m_folder(std::move(folder))
{
    // Connected before the first load, so each later change of language replaces the catalogue.
    connect(&localization, &Localization::localeChanged, this, &QtTranslations::load);
    load();
}

QtTranslations::~QtTranslations()
{
    uninstall();
}

QString QtTranslations::defaultFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

void QtTranslations::uninstall()
{
    // The application may have ended first; its translators went with it.
    if (m_translator && QCoreApplication::instance())
        QCoreApplication::removeTranslator(m_translator.get());
    m_translator.reset();
}

void QtTranslations::load()
{
    // At most one catalogue from this object is installed at a time. When loading fails, none is
    // installed and Qt's texts stay English.
    uninstall();
    const QString language = m_localization.locale();
    if (language == QLatin1String("en"))
        return;
    // qt_<language> names the catalogues of Qt's modules, which load with it.
    auto translator = std::make_unique<QTranslator>();
    // Looks in `folder` for the qt catalogue named after the locale, for example qt_uk.qm.
    if (!translator->load(QLocale(language), QStringLiteral("qt"), QStringLiteral("_"), m_folder)) {
        qWarning("Qt's translations for %s are not installed in %s", qPrintable(language), qPrintable(m_folder));
        return;
    }
    QCoreApplication::installTranslator(translator.get());
    // Kept so that uninstall() can remove it again and the translator lives as long as it is
    // installed.
    m_translator = std::move(translator);
}

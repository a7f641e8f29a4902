// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class Localization;
class QTranslator;

// Qt's own texts (standard dialog buttons, the file dialog) in the interface
// language: Qt's catalogue for Ukrainian or Russian is installed for the current
// language and replaced when it changes. English is Qt's own language.
class QtTranslations : public QObject
{
    Q_OBJECT

public:
    // `folder` holds the qt_<language>.qm catalogues (Qt's translations folder by default).
    explicit QtTranslations(Localization &localization, QString folder = defaultFolder(), QObject *parent = nullptr);
    ~QtTranslations() override;

    static QString defaultFolder();

private:
    void load();
    void uninstall();

    Localization &m_localization;
    QString m_folder;
    std::unique_ptr<QTranslator> m_translator;
};

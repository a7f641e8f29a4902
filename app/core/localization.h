// SPDX-License-Identifier: MIT
#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class KeyValueStore;

// The interface language: the current language id, the three dictionaries
// (compiled in from app/shell/i18n) and the translation function.
class Localization : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString locale READ locale NOTIFY localeChanged)
    // [{id, name}] in the language list's order; the names are never translated.
    Q_PROPERTY(QVariantList languageChoices READ languageChoices CONSTANT)

public:
    using Dictionary = QHash<QString, QString>;

    // Starts in the default language over the compiled-in dictionaries, each read
    // when a text is first asked of it.
    Localization();
    // Starts in the default language with the given dictionaries by language id.
    explicit Localization(QHash<QString, Dictionary> dictionaries);

    // The program's language state.
    static Localization &instance();
    static QHash<QString, Dictionary> compiledDictionaries();

    // Language ids in the order the language list shows them; the first is the default.
    static const QStringList &languages();
    static QVariantList languageChoices();

    // Start language: a valid stored "vlm.locale", else the first preferred language
    // whose first two letters name one of ours, else the default.
    static QString startLocale(const KeyValueStore *store, const QStringList &preferredLanguages);

    // Where setLocale remembers the choice; nothing is stored while unset.
    void setStore(KeyValueStore *store) { m_store = store; }

    QString locale() const;
    // Ignores ids that are not ours.
    Q_INVOKABLE void setLocale(const QString &id);

    // The key's text in the current language, else in Ukrainian, else the key itself;
    // {name} placeholders are filled from vars, unknown ones stay as they are.
    Q_INVOKABLE QString t(const QString &key, const QVariantMap &vars = {}) const;

    QChar decimalSign() const;
    // "dd.MM.yyyy" or the language's other numeric day-month-year order.
    QString dateFormat() const;

signals:
    void localeChanged();

private:
    // The language's dictionary, read on first use when compiled in; call under m_lock.
    const Dictionary &dictionary(const QString &id) const;

    // Texts are asked for on worker threads too.
    mutable QMutex m_lock;
    mutable QHash<QString, Dictionary> m_dictionaries;
    bool m_compiledIn = false;
    QString m_locale;
    KeyValueStore *m_store = nullptr;
};

// Shorthands over Localization::instance().
QString translate(const QString &key, const QVariantMap &vars = {});
QString getLocale();
void setLocale(const QString &id);

// A dictionary text kept as its key and values, so that it reads in the
// language current when it is shown rather than when it was made.
struct LocalizedText
{
    QString key;
    QVariantMap vars;

    QString text() const { return translate(key, vars); }
};

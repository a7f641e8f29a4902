// SPDX-License-Identifier: MIT
#include "localization.h"

#include "keyvaluestore.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace {

const QString kLocaleKey = QStringLiteral("vlm.locale");

// Dictionaries come from Qt resources; a missing one ends the process through qFatal, unparsable
// JSON gives an empty dictionary, and a non-string value becomes a null string that t() treats as
// missing.
Localization::Dictionary loadDictionary(const QString &id)
{
    QFile file(QStringLiteral(":/i18n/%1.json").arg(id));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("dictionary %s is not compiled in", qPrintable(id));
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    Localization::Dictionary dictionary;
    dictionary.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it)
        dictionary.insert(it.key(), it.value().toString());
    return dictionary;
}

// A placeholder's text. Numbers from the views arrive as doubles, which QVariant
// writes in exponent form from a million on: a whole one is written as an integer.
QString placeholderText(const QVariant &value)
{
    // Beyond 2^53 a double no longer holds every integer, and the cast to qint64 stays in range;
    // 1500000.0 shows as "1500000" rather than in exponent form, while 2.5 falls through to
    // toString.
    constexpr double kLargestExact = 9007199254740992.0; // 2^53
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double number = value.toDouble();
        if (std::trunc(number) == number && std::abs(number) <= kLargestExact)
            return QString::number(qint64(number));
    }
    return value.toString();
}

} // namespace

Localization &Localization::instance()
{
    static Localization localization;
    return localization;
}

QHash<QString, Localization::Dictionary> Localization::compiledDictionaries()
{
    QHash<QString, Dictionary> dictionaries;
    for (const QString &id : languages())
        dictionaries.insert(id, loadDictionary(id));
    return dictionaries;
}

const QStringList &Localization::languages()
{
    // Order matters: index 0 (Ukrainian) is the default and t()'s fallback, and languageChoices
    // pairs display names by the same index.
    static const QStringList ids{QStringLiteral("uk"), QStringLiteral("en"), QStringLiteral("ru")};
    return ids;
}

QVariantList Localization::languageChoices()
{
    static const QStringList names{QStringLiteral("Українська"), QStringLiteral("English"),
                                   QStringLiteral("Русский")};
    QVariantList choices;
    for (qsizetype i = 0; i < languages().size(); ++i)
        choices.append(QVariantMap{{QStringLiteral("id"), languages()[i]}, {QStringLiteral("name"), names[i]}});
    return choices;
}

// m_compiledIn lets dictionary() load a language from resources on first use; the injecting
// constructor leaves it false, so ids it was not given get empty dictionaries.
Localization::Localization()
    : m_compiledIn(true)
    , m_locale(languages().first())
{
}

Localization::Localization(QHash<QString, Dictionary> dictionaries)
    : m_dictionaries(std::move(dictionaries))
    , m_locale(languages().first())
{
}

const Localization::Dictionary &Localization::dictionary(const QString &id) const
{
    auto found = m_dictionaries.constFind(id);
    // Even an empty dictionary is inserted, so each id is loaded at most once; inserting from a
    // const method is why m_dictionaries is mutable, and the caller must hold m_lock.
    if (found == m_dictionaries.constEnd())
        found = m_dictionaries.insert(id, m_compiledIn ? loadDictionary(id) : Dictionary());
    return *found;
}

QString Localization::startLocale(const KeyValueStore *store, const QStringList &preferredLanguages)
{
    if (store) {
        const auto stored = store->read(kLocaleKey);
        if (stored && languages().contains(*stored))
            return *stored;
    }
    for (const QString &language : preferredLanguages) {
        // Only the first two letters count, ignoring case: "en-US" and "EN_gb" both give "en",
        // while "pt-BR" matches nothing.
        const QString prefix = language.left(2).toLower();
        if (languages().contains(prefix))
            return prefix;
    }
    return languages().first();
}

void Localization::setLocale(const QString &id)
{
    if (!languages().contains(id))
        return;
    // The choice is written before the equality check, so choosing the current language still
    // stores it.
    if (m_store)
        m_store->write(kLocaleKey, id);
    {
        // The lock covers only the change and is released before emitting, so slots may call
        // locale() or t() without blocking on the non-recursive mutex.
        const QMutexLocker lock(&m_lock);
        if (id == m_locale)
            return;
        m_locale = id;
    }
    emit localeChanged();
}

QString Localization::t(const QString &key, const QVariantMap &vars) const
{
    QString text;
    {
        const QMutexLocker lock(&m_lock);
        text = dictionary(m_locale).value(key);
        // A key missing from the current language gives a null string, which falls back to the
        // default language's text, and then to the key itself.
        if (text.isNull())
            text = dictionary(languages().first()).value(key, key);
    }
    if (vars.isEmpty())
        return text;

    // Names are ASCII letters, digits and underscores; a match without a value in vars is skipped,
    // so its braces stay in the gap copied with the next piece.
    static const QRegularExpression placeholder(QStringLiteral("\\{([A-Za-z0-9_]+)\\}"));
    QString filled;
    qsizetype copied = 0;
    // copied marks the end of the text already emitted; with "{n} of {m}" and only n = 2, the
    // result is "2 of {m}".
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        const auto value = vars.constFind(match.captured(1));
        if (value == vars.constEnd())
            continue;
        filled += QStringView(text).mid(copied, match.capturedStart() - copied);
        filled += placeholderText(*value);
        copied = match.capturedEnd();
    }
    filled += QStringView(text).mid(copied);
    return filled;
}

QString Localization::locale() const
{
    const QMutexLocker lock(&m_lock);
    return m_locale;
}

QChar Localization::decimalSign() const
{
    // English alone uses a dot; Ukrainian and Russian use a comma.
    return locale() == QLatin1String("en") ? QLatin1Char('.') : QLatin1Char(',');
}

QString Localization::dateFormat() const
{
    return locale() == QLatin1String("en") ? QStringLiteral("MM/dd/yyyy") : QStringLiteral("dd.MM.yyyy");
}

QString translate(const QString &key, const QVariantMap &vars)
{
    return Localization::instance().t(key, vars);
}

QString getLocale()
{
    return Localization::instance().locale();
}

void setLocale(const QString &id)
{
    Localization::instance().setLocale(id);
}

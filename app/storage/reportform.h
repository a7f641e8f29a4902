// SPDX-License-Identifier: MIT
#pragma once

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <optional>

class KeyValueStore;

// The report dialog's fields: their starting values (some remembered per
// project, some for every report), how typed millimetres and dates are read in
// the interface language, and the message a field shows while it blocks Create.
class ReportForm
{
public:
    struct Fields
    {
        QString title;
        QString object;
        QString inspector;
        QString organisation;
        QDate date;
        // Hundredths of a millimetre; nothing when left empty.
        std::optional<int> nominal;
        std::optional<int> minimum;
        QString table; // "auto", "all", "outside" or "none"
        QString paper; // "a4" or "letter"
    };

    // A typed limit: empty (no limit), a value, or the reason it is refused.
    struct Limit
    {
        enum class State { Empty, Value, Unreadable, Negative };
        State state = State::Empty;
        int hundredths = 0;
    };

    static inline const QString kInspectorKey = QStringLiteral("vlm.report.inspector");
    static inline const QString kOrganisationKey = QStringLiteral("vlm.report.organisation");
    static inline const QString kProjectsKey = QStringLiteral("vlm.report.projects");

    // Without settings nothing is remembered.
    explicit ReportForm(KeyValueStore *settings);

    // The dialog's values as texts in the interface language: {title, object,
    // inspector, organisation, date, nominal, minimum, table, paper}. `subject`
    // is the file's or the section's name.
    QVariantMap defaults(const QString &project, const QString &subject, const QDate &today) const;

    static Limit readLimit(const QString &text);
    // The message under a field, empty when its text is acceptable.
    static QString limitProblem(const QString &text);
    // The minimum's own problem, else whether it exceeds the nominal thickness.
    static QString minimumProblem(const QString &nominal, const QString &minimum);
    static QString dateProblem(const QString &text);
    // The dialog's values read back; nothing while a field has a problem.
    static std::optional<Fields> read(const QVariantMap &values);

    // Keeps the object and the limits for the project, the inspector and organisation for all.
    void remember(const QString &project, const Fields &fields);

private:
    KeyValueStore *m_settings;
};

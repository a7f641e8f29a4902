// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Which of the file table's toolbar buttons and file menu items a section offers
// for the ticked or clicked files. Whether they are enabled (not while busy) is
// the view's.
class FileActions : public QObject
{
    Q_OBJECT

public:
    // The selected section: "metr", "a" or "b", on the gauge or not, writable or not.
    struct Section
    {
        QString kind;
        bool device = false;
        bool writable = false;
    };

    struct Toolbar
    {
        bool newFile = false;
        bool makeActive = false;
        bool rename = false;
        bool xlsxBook = false;
        bool xlsxFiles = false;
        bool remove = false;
        friend bool operator==(const Toolbar &, const Toolbar &) = default;
    };

    struct Menu
    {
        bool makeActive = false;
        bool rename = false;
        bool saveToPc = false;
        bool exportOne = false;  // "Export to XLSX…"
        bool exportMany = false; // the two exports of the selected files
        bool remove = false;
        friend bool operator==(const Menu &, const Menu &) = default;
    };

    using QObject::QObject;

    // `active`: the section's active file, empty without one.
    static Toolbar toolbar(const Section &section, const QStringList &ticked, const QString &active);
    // The files a menu opened on `clicked` acts on: every ticked file when more
    // than one is ticked and the clicked one is among them, else the clicked one.
    Q_INVOKABLE static QStringList targets(const QString &clicked, const QStringList &ticked);
    static Menu menu(const Section &section, const QStringList &targets, const QString &active);

    // For the views; `section` {kind, device, writable}, answers maps of the flags above.
    Q_INVOKABLE static QVariantMap toolbarOf(const QVariantMap &section, const QStringList &ticked, const QString &active);
    Q_INVOKABLE static QVariantMap menuOf(const QVariantMap &section, const QStringList &targets, const QString &active);
};

// SPDX-License-Identifier: MIT
#pragma once

#include "clock.h"
#include "livestate.h"
#include "tolerance.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>
#include <qcoroqmltask.h>

class ConnectionManager;
class HostCommands;

// The live page's operations over the connection manager's live readings: the
// Start/Stop button (a running recording is saved first), the record button,
// the tolerance mark of the current reading and the number display.
class LiveStore : public QObject
{
    Q_OBJECT
    // A start or stop is running.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // "", "ok", "below" or "above" for the current reading.
    Q_PROPERTY(QString mark READ mark NOTIFY markChanged)
    Q_PROPERTY(bool canRecord READ canRecord NOTIFY canRecordChanged)
    Q_PROPERTY(bool canReset READ canReset NOTIFY canResetChanged)
    // The path the last recording was saved to, until cleared; empty for none.
    Q_PROPERTY(QString savedFile READ savedFile NOTIFY savedFileChanged)
    // The manager's live state as the page shows it: however fast the readings come,
    // it changes at most kShownPerSecond times a second, and the last change always shows.
    Q_PROPERTY(QVariant shown READ shown NOTIFY shownChanged)

public:
    // A 300-reading chart and its figures need no more; each change costs the page a frame.
    static constexpr int kShownPerSecond = 30;

    LiveStore(ConnectionManager &manager, HostCommands &commands, Clock &clock, QObject *parent = nullptr);

    bool busy() const { return m_busy; }
    QString mark() const { return m_mark; }
    bool canRecord() const;
    bool canReset() const { return m_canReset; }
    QString savedFile() const { return m_savedFile; }
    QVariant shown() const;

    void setTolerance(const Tolerance &tolerance);

    Q_INVOKABLE void toggleListen();
    Q_INVOKABLE void toggleRecording();
    Q_INVOKABLE void resetStats();
    // raw / 100 with `decimals` decimals in the interface language; "—" for null or undefined.
    Q_INVOKABLE QString number(const QVariant &raw, int decimals) const;
    // Whether a typed tolerance limit reads as one.
    Q_INVOKABLE bool isLimitText(const QString &text) const;
    // The parameter row: the probe type's name (or "id N"), its note, the mode's text.
    Q_INVOKABLE QString probeName(int type) const;
    Q_INVOKABLE QString probeNote(int type) const;
    Q_INVOKABLE QString modeText(int mode) const;
    Q_INVOKABLE void clearSavedFile();
    // Opens the saved recording's folder in the desktop's file manager.
    Q_INVOKABLE QCoro::QmlTask showSavedFolderQml();

    // The awaitable forms of the two buttons. Failures become the manager's
    // error of kind connect.
    QCoro::Task<> startOrStop();
    QCoro::Task<> recordOrSave();
    QCoro::Task<> showSavedFolder();

signals:
    void busyChanged();
    void markChanged();
    void canRecordChanged();
    void canResetChanged();
    void savedFileChanged();
    void shownChanged();

private:
    // Ends the recording and saves its points through the save dialog; throws when the save fails.
    QCoro::Task<> saveRecording();
    // Saves the points, reporting a failure as the manager's error (the record
    // button, and a recording the lost connection ended).
    QCoro::Task<> saveReported(RecordedLive recorded);
    QCoro::Task<> save(const RecordedLive &recorded);
    void reportFailure(std::exception_ptr failure);
    void setBusy(bool busy);
    void setSavedFile(QString path);
    void onLiveChanged();
    // Shows the live state now, or once the interval since the last showing has passed.
    void show();

    ConnectionManager &m_manager;
    HostCommands &m_commands;
    Tolerance m_tolerance;
    bool m_busy = false;
    QString m_mark;
    bool m_canReset = false;
    QString m_savedFile;
    ClockTimer m_shownInterval;
    bool m_showPending = false;
};

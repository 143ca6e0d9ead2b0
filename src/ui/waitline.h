#pragma once

#include "db/lookups.h"

#include <QList>
#include <QObject>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;
class TmySQLClient;

// While the connection waits for the game database the window goes on working: the cursor is
// busy, the running lookup's button shows "…", and after a moment the line in the window says
// what is read and how many rows are in, with a Cancel button.
class WaitLine : public QObject {
    Q_OBJECT
public:
    // The line goes into `area`; `buttons` are the lookups' buttons, by Lookup.
    WaitLine(QWidget* area, TmySQLClient& client, Lookups& lookups, const QList<QPushButton*>& buttons,
             QObject* parent);

    // What the connection is about to wait for, when it is not a lookup; cleared with "".
    void setWaitingFor(const QString& text) { m_waitingFor = text; }
    // A wait behind the operator's back (the ids the marks need): no busy cursor or line.
    void setQuiet(bool quiet) { m_quiet = quiet; }
    bool isQuiet() const { return m_quiet; }

private:
    void connectionBusy(bool busy);
    void show();
    QString text() const;

    TmySQLClient& m_client;
    Lookups& m_lookups;
    QList<QPushButton*> m_buttons;
    QStringList m_buttonTexts;
    QFrame* m_line;
    QLabel* m_label;
    QTimer* m_delay;
    QString m_waitingFor;
    QPushButton* m_busyButton = nullptr; // the lookup button showing "…"
    bool m_cursorBusy = false;
    bool m_quiet = false;
    qint64 m_rowsReceived = 0; // of the statement out now, as far as told
};

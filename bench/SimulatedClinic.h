#pragma once
// One clinic of the load benchmark, as its programs use the server: the desk PC's
// connection edits the waiting lists the way the desk's grid does and calls patients;
// the TV display's connection listens to the display's events and re-reads what the
// display re-reads. Listening to the clinic's own event names or to the server-wide ones
// is chosen at construction, so the two can be compared; so is whether the desk and the
// display share one connection, as in OrvixClient (one process drives both), or have one
// each.
#include "core/db/TUniConnection.h"

#include <QHash>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <random>

class TStoredProc;
class TUniAlerter;
class TWaitingListQuery;

class SimulatedClinic : public QObject
{
    Q_OBJECT
public:
    struct Counts
    {
        long changes = 0;
        long calls = 0;
        long events = 0; // handled by the display's connection
        long reads = 0;  // made by the display on its events
        long errors = 0;
    };

    // Both PCs connect with settings: the clinic's own login.
    SimulatedClinic(int memberId, const ConnectionSettings &settings, bool clinicNames,
                    bool oneConnection = false, QObject *parent = nullptr);
    ~SimulatedClinic() override;

    // Connects both PCs and subscribes; throws OrvixError with the server's message.
    void Connect();
    // One list change every changeMs and one call every callMs, from random phases.
    void Start(std::mt19937 &random, int changeMs, int callMs);
    const Counts &counts() const { return m_counts; }

private:
    void change();
    void call();
    void onDisplayEvent(const QString &name);
    TStoredProc *procedure(const QString &name);
    void guarded(const std::function<void()> &work);

    int m_memberId;
    bool m_clinicNames;
    TUniConnection m_desk;
    TUniConnection m_ownDisplay;
    TUniConnection &m_display; // m_desk when they share
    QList<TUniAlerter *> m_alerters;
    std::unique_ptr<TWaitingListQuery> m_lists[2];
    QHash<QString, TStoredProc *> m_procedures;
    QTimer m_changeTimer;
    QTimer m_callTimer;
    long m_step = 0;
    Counts m_counts;
};

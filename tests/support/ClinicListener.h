#pragma once
// One clinic's PC on its clinic's own login (the one in ORVIX_DB_USER when made), listening
// to its clinic's names as its players do; heard: the names its listener passed on.
#include "core/db/ConnectionSettings.h"
#include "core/db/TUniAlerter.h"
#include "core/db/TUniConnection.h"

#include <QSignalSpy>
#include <QStringList>

struct ClinicPc
{
    // The clinic's own names the TV display and the chair PCs listen to.
    static QStringList PlayerNames()
    {
        return {"CONTENTS_ASSIGN_AIUD0", "BENCH_CONTENTS_ASSIGN_AIUD0", "SCHEDULER_AIUD0",
                "ADVERTIZE_ASSIGN_AIUD0"};
    }

    explicit ClinicPc(int memberId, const QStringList &names = PlayerNames())
        : connection(ConnectionSettings::load()), alerter(&connection, names),
          heard(&alerter, &TUniAlerter::Event)
    {
        connection.Connect();
        alerter.SetMemberId(memberId);
        alerter.Start();
    }

    // The distinct names heard, sorted.
    QStringList HeardNames() const
    {
        QStringList names;
        for (const QList<QVariant> &event : heard)
            if (!names.contains(event.value(0).toString()))
                names << event.value(0).toString();
        names.sort();
        return names;
    }

    TUniConnection connection;
    TUniAlerter alerter;
    QSignalSpy heard;
};

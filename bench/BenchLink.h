#pragma once
// A clinic's internet link for the benchmarks: with ORVIX_BENCH_RTT_MS set, the program's
// connection reaches the server through the tests' loopback relay, each direction delayed
// by half that round-trip time. The benchmark's own helpers (committing a call, cleaning
// up) keep the direct link: only what the program itself waits for is delayed.
#include "TestRelay.h"
#include "core/db/ConnectionSettings.h"

#include <QProcessEnvironment>

#include <cstdio>
#include <memory>

class BenchLink
{
public:
    BenchLink() : m_rttMs(RttMs())
    {
        if (m_rttMs <= 0)
            return;
        m_relay =
            std::make_unique<TestRelay>(TestRelay::HostForInstance(), QList<quint16>{3050, 3051});
        if (!m_relay->start())
            qFatal("relay: %s", qPrintable(m_relay->errorString()));
        m_relay->setDelay(m_rttMs / 2);
        std::printf("link: %d ms round trip through the relay at %s\n", m_rttMs,
                    qPrintable(m_relay->host()));
    }

    ConnectionSettings route(ConnectionSettings settings) const
    {
        if (m_relay) {
            settings.host = m_relay->host();
            settings.port = 3050;
        }
        return settings;
    }

    // For a program started as a process of its own.
    QProcessEnvironment route(QProcessEnvironment env) const
    {
        if (m_relay) {
            env.insert(QStringLiteral("ORVIX_DB_HOST"), m_relay->host());
            env.insert(QStringLiteral("ORVIX_DB_PORT"), QStringLiteral("3050"));
        }
        return env;
    }

    static int RttMs() { return qEnvironmentVariableIntValue("ORVIX_BENCH_RTT_MS"); }

    // Round trips on the main port from record() on: sends that follow an answer (or open
    // the link). -1 without the relay.
    void record() const
    {
        if (m_relay)
            m_relay->record();
    }
    int roundTrips() const { return m_relay ? m_relay->roundTrips(3050) : -1; }

private:
    int m_rttMs;
    std::unique_ptr<TestRelay> m_relay;
};

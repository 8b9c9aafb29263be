#pragma once
// A clinic for the tests of a clinic's link with real windows: its identity in the test's
// settings folder, two short items assigned to it (so that the display starts several, each
// with its play-history row, while the link is out), and the relay the program reaches the
// server through.
#include "TestClinic.h"
#include "TestDatabase.h"
#include "TestMedia.h"
#include "TestRelay.h"
#include "core/db/ConnectionSettings.h"

#include <QtTest>

#include <memory>

namespace LinkFixture {

inline int ContentId(int clinic, int n)
{
    return clinic * 100 + n;
}

inline void CleanRows(int clinic)
{
    for (const char *t :
         {"RESERVE1", "RESERVE2", "RESERVE_CALL", "LOGIN_HISTORY", "CONTENT_PLAY_HISTORY"})
        TestDatabase::exec(QStringLiteral("DELETE FROM %1 WHERE MEMBER_ID = ?").arg(t), {clinic});
}

inline void DropContent(int clinic)
{
    TestDatabase::exec("DELETE FROM CONTENTS_ASSIGN WHERE MEMBER_ID = ?", {clinic});
    TestDatabase::exec("DELETE FROM CONTENTS WHERE ID BETWEEN ? AND ?",
                       {ContentId(clinic, 0), ContentId(clinic, 99)});
}

// Fails the test case when a step fails.
inline void SetUp(int clinic, const QString &name, const QString &configDir,
                  const QString &mediaDir, std::unique_ptr<TestRelay> &relay)
{
    TestClinic::Remove(clinic);
    TestClinic::Add(clinic, name);
    TestClinic::StoreIdentity(configDir, clinic);
    CleanRows(clinic);
    DropContent(clinic);
    for (int n : {1, 2}) {
        const QString clip = TestMedia::MakeClip(mediaDir, QStringLiteral("clip%1").arg(n), 0.8);
        QVERIFY(!clip.isEmpty());
        TestDatabase::exec("INSERT INTO CONTENTS (ID, C_NAME, IS_GROUP, C_URL) "
                           "VALUES (?, ?, 0, ?)",
                           {ContentId(clinic, n), QStringLiteral("item %1").arg(n), clip});
        TestDatabase::exec("INSERT INTO CONTENTS_ASSIGN (ID, MEMBER_ID, CONTENT_ID, "
                           "PLAY_IDX) VALUES (?, ?, ?, ?)",
                           {ContentId(clinic, n) * 10, clinic, ContentId(clinic, n), n});
    }
    relay =
        std::make_unique<TestRelay>(TestRelay::HostForInstance(),
                                    QList<quint16>{quint16(ConnectionSettings::load().port), 3051});
    QVERIFY2(relay->start(), qPrintable(relay->errorString()));
}

inline void TearDown(int clinic, std::unique_ptr<TestRelay> &relay)
{
    relay.reset();
    if (!TestDatabase::configured())
        return;
    CleanRows(clinic);
    DropContent(clinic);
    TestClinic::Remove(clinic);
}

} // namespace LinkFixture

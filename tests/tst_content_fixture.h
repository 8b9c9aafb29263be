#pragma once
// What the TV display's content tests share: a clinic of their own with the desk PC's
// identity, its contents, groups and assignment on the test server, short media files
// made for the run, and a player that only notes what it is asked to do.
#include "FakeContentPlayer.h"
#include "Settle.h"
#include "TestClinic.h"
#include "TestDatabase.h"
#include "TestMedia.h"
#include "core/GlobalVars.h"
#include "core/OrvixError.h"
#include "core/UDataModule.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace ContentFixture {

using TestContent::FakePlayer;

inline const int kClinic = 9401;
inline const int kOtherClinic = 9402;
// Content IDs of the tests are kClinic * 100 + n.
inline int ContentId(int n)
{
    return kClinic * 100 + n;
}

using TestClinic::PrepareEnvironment;

inline void DropClinics()
{
    TestDatabase::exec("DELETE FROM MEMBER WHERE ID BETWEEN 9401 AND 9403");
    TestDatabase::exec("DELETE FROM CONTENTS WHERE ID BETWEEN ? AND ?",
                       {ContentId(0), ContentId(99)});
}

inline void CreateClinics(const QString &configDir)
{
    DropClinics();
    TestClinic::Add(kClinic, QStringLiteral("콘텐츠 테스트 의원"));
    TestClinic::Add(kOtherClinic, QStringLiteral("다른 의원"), false);
    TestClinic::StoreIdentity(configDir, kClinic);
}

using TestClinic::CreateDataModule;

// A single content item (n) with its address.
inline void AddItem(int n, const QString &url)
{
    TestDatabase::exec("INSERT INTO CONTENTS (ID, C_NAME, IS_GROUP, C_URL) VALUES (?, ?, 0, ?)",
                       {ContentId(n), QStringLiteral("item %1").arg(n), url});
}

// A content group (n) holding the given items in order; the item rows get IDs
// ContentId(n) * 10 + position.
inline void AddGroup(int n, const QList<int> &items)
{
    TestDatabase::exec("INSERT INTO CONTENTS (ID, C_NAME, IS_GROUP) VALUES (?, ?, 1)",
                       {ContentId(n), QStringLiteral("group %1").arg(n)});
    for (int i = 0; i < items.size(); ++i)
        TestDatabase::exec("INSERT INTO CONTENTS_GROUP_ITEM (ID, GROUP_ID, IDX, CONTENT_ID) "
                           "VALUES (?, ?, ?, ?)",
                           {ContentId(n) * 10 + i, ContentId(n), i + 1, ContentId(items[i])});
}

inline int AssignRowId(int n, int clinic = kClinic)
{
    return (clinic == kClinic ? 0 : 5000000) + ContentId(n) * 10;
}

// The clinic's assignment: content n at play index i + 1, with row ID ContentId(n) * 10.
inline void Assign(const QList<int> &contents, int clinic = kClinic)
{
    QString block = "EXECUTE BLOCK AS BEGIN ";
    block += QStringLiteral("DELETE FROM CONTENTS_ASSIGN WHERE MEMBER_ID = %1; ").arg(clinic);
    for (int i = 0; i < contents.size(); ++i)
        block += QStringLiteral("INSERT INTO CONTENTS_ASSIGN (ID, MEMBER_ID, CONTENT_ID, PLAY_IDX) "
                                "VALUES (%1, %2, %3, %4); ")
                     .arg(AssignRowId(contents[i], clinic))
                     .arg(clinic)
                     .arg(ContentId(contents[i]))
                     .arg(i + 1);
    block += "END";
    TestDatabase::exec(block); // one commit, one event
}

// Content IDs of the clinic's play-history rows, oldest first, once the program's own
// statements asked so far have gone (they go without waiting).
inline QList<int> HistoryContentIds()
{
    if (DataModule1)
        Settle(DataModule1->UniConnection1);
    QList<int> ids;
    for (const QVariantList &row :
         TestDatabase::rows("SELECT CONTENT_ID FROM CONTENT_PLAY_HISTORY WHERE MEMBER_ID = ? "
                            "ORDER BY ID",
                            {kClinic}))
        ids << row.value(0).toInt();
    return ids;
}

inline void ClearHistory()
{
    TestDatabase::exec("DELETE FROM CONTENT_PLAY_HISTORY WHERE MEMBER_ID = ?", {kClinic});
}

using TestMedia::MakeClip;

} // namespace ContentFixture

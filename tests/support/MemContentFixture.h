#pragma once
// The content tests' clinic in memory, with the ID conventions of the server fixture
// (tst_content_fixture.h): content n has ID kClinic * 100 + n, a group's item rows
// ContentId(n) * 10 + position, the clinic's assignment row of n ContentId(n) * 10.
#include "FakeContentPlayer.h"
#include "MemClinic.h"

#include <QTest>

namespace MemContent {

using TestContent::FakePlayer;

inline const int kClinic = 9401;
inline const int kOtherClinic = 9402;
inline const int kNoClinic = 9403;

inline int ContentId(int n)
{
    return kClinic * 100 + n;
}

inline int AssignRowId(int n, int clinic = kClinic)
{
    return (clinic == kClinic ? 0 : 5000000) + ContentId(n) * 10;
}

class Clinic : public MemClinic
{
public:
    Clinic() : MemClinic({kClinic, kOtherClinic}) {}

    // A single content item (n) with its address.
    void AddItem(int n, const QString &url)
    {
        MemClinic::AddItem(ContentId(n), url, QStringLiteral("item %1").arg(n));
    }

    // A content group (n) holding the given items in order.
    void AddGroup(int n, const QList<int> &items)
    {
        MemClinic::AddGroup(ContentId(n), QStringLiteral("group %1").arg(n));
        for (int i = 0; i < items.size(); ++i)
            AddGroupItem(ContentId(n) * 10 + i, ContentId(n), i + 1, ContentId(items[i]));
    }

    // The clinic's assignment: content n at play index i + 1.
    void Assign(const QList<int> &contents, int clinic = kClinic)
    {
        QList<AssignRow> rows;
        for (int i = 0; i < contents.size(); ++i)
            rows.append({AssignRowId(contents[i], clinic), ContentId(contents[i]), i + 1});
        MemClinic::Assign(clinic, rows);
    }

    // Content IDs of the clinic's play-history rows, oldest first.
    QList<int> HistoryContentIds() const
    {
        QList<int> ids;
        for (const PlayRow &row : History(kClinic))
            ids << row.contentId;
        return ids;
    }

    void ClearHistory() { MemClinic::ClearHistory(kClinic); }
};

} // namespace MemContent

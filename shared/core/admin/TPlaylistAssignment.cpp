/*
 * Replaces, shows and copies the two playlists of a clinic, which live in two tables, one per
 * screen. Set and Copy look up the clinics first, then collect a DELETE and its INSERTs for each
 * list in a ListBlock and send everything with one Run. Show reads through a stored procedure per
 * screen instead of the tables.
 */
#include "core/admin/TPlaylistAssignment.h"

#include "core/OrvixError.h"
#include "core/admin/ListBlock.h"
#include "core/admin/MakerConnection.h"
#include "core/admin/MakerRecords.h"

namespace {

// Our own table names, never outside input.
QString TableOf(TPlaylistAssignment::Screen screen)
{
    return screen == TPlaylistAssignment::Tv ? QStringLiteral("CONTENTS_ASSIGN")
                                             : QStringLiteral("BENCH_CONTENTS_ASSIGN");
}

QString ListProcedureOf(TPlaylistAssignment::Screen screen)
{
    // The TV procedure's name column is spelled with a zero, C0NTENT_NAME. The alias gives both
    // queries the same column names, so Show can read either with one loop.
    return screen == TPlaylistAssignment::Tv
               ? QStringLiteral("SELECT CONTENT_ID, IS_PLAYLIST, C_KIND, C0NTENT_NAME AS C_NAME "
                                "FROM CONTENTS_ASSIGNED_SEL(?)")
               : QStringLiteral("SELECT CONTENT_ID, IS_PLAYLIST, C_KIND, C_NAME "
                                "FROM BENCH_CONTENTS_ASSIGNED_SEL(?)");
}

} // namespace

void TPlaylistAssignment::Set(int memberId, Screen screen, const QList<int> &contentIds)
{
    TUniConnection &data = m_maker.data();
    MakerRecords::RequireClinic(data, memberId);
    MakerRecords::RequireContents(data, contentIds);
    ListBlock block;
    block.input(QStringLiteral("M"), QStringLiteral("INTEGER"), memberId);
    const QStringList items = block.integers(QStringLiteral("C"), contentIds);
    const QString table = TableOf(screen);
    // The old list has to go before the new rows come in, as the DELETE takes every row of the
    // clinic. With no contentIds it is the only statement, which leaves the list empty.
    block.statement(QStringLiteral("DELETE FROM %1 WHERE MEMBER_ID = :M;").arg(table));
    // PLAY_IDX is the place in contentIds counted from 1: contents 40, 12 are stored as 40 at 1
    // and 12 at 2.
    for (int i = 0; i < items.size(); ++i)
        block.statement(QStringLiteral("INSERT INTO %1 (MEMBER_ID, CONTENT_ID, PLAY_IDX) "
                                       "VALUES (:M, :%2, %3);")
                            .arg(table, items.at(i))
                            .arg(i + 1));
    block.Run(data);
}

QList<TPlaylistAssignment::Entry> TPlaylistAssignment::Show(int memberId)
{
    TUniConnection &data = m_maker.data();
    MakerRecords::RequireClinic(data, memberId);
    QList<Entry> entries;
    for (const Screen screen : {Tv, Chair}) {
        RowSet rows = data.select(ListProcedureOf(screen), {memberId});
        // Starts again for each screen, so positions are unique only together with the screen.
        int position = 0;
        for (rows.first(); !rows.eof(); rows.next()) {
            const bool group = rows.asInteger(QStringLiteral("IS_PLAYLIST")) == 1;
            // A group has no kind of its own here: its C_KIND is ignored and 0 is given.
            entries << Entry{screen,
                             ++position,
                             rows.asInteger(QStringLiteral("CONTENT_ID")),
                             group,
                             group ? 0 : rows.asInteger(QStringLiteral("C_KIND")),
                             rows.asString(QStringLiteral("C_NAME"))};
        }
    }
    return entries;
}

void TPlaylistAssignment::Copy(int fromMemberId, const QList<int> &toMemberIds)
{
    TUniConnection &data = m_maker.data();
    MakerRecords::RequireClinic(data, fromMemberId);
    MakerRecords::RequireClinics(data, toMemberIds);
    // Copying a clinic to itself would delete its rows before the INSERT could read them, and both
    // lists would be lost.
    if (toMemberIds.contains(fromMemberId))
        throw OrvixError(QStringLiteral("병원 %1 의 목록을 그 병원 자신에게 복사할 수 없습니다.")
                             .arg(fromMemberId));
    ListBlock block;
    block.input(QStringLiteral("SOURCE"), QStringLiteral("INTEGER"), fromMemberId);
    const QStringList targets = block.integers(QStringLiteral("T"), toMemberIds);
    for (const QString &target : targets)
        for (const Screen screen : {Tv, Chair}) {
            const QString table = TableOf(screen);
            // Only the TV table's copy carries SET_NO. The text goes into the column list and the
            // SELECT alike, so the two always match in number.
            const QString extra = screen == Tv ? QStringLiteral(", SET_NO") : QString();
            block.statement(
                QStringLiteral("DELETE FROM %1 WHERE MEMBER_ID = :%2;").arg(table, target));
            // PLAY_IDX is copied as it stands, not numbered anew. Sorting by ID as well inserts
            // rows that share a PLAY_IDX in the order of the source.
            block.statement(
                QStringLiteral("INSERT INTO %1 (MEMBER_ID, CONTENT_ID, PLAY_IDX, IS_SELECT%3) "
                               "SELECT :%2, CONTENT_ID, PLAY_IDX, IS_SELECT%3 FROM %1 "
                               "WHERE MEMBER_ID = :SOURCE ORDER BY PLAY_IDX, ID;")
                    .arg(table, target, extra));
        }
    block.Run(data);
}

QString TPlaylistAssignment::ScreenText(Screen screen)
{
    return screen == Tv ? QStringLiteral("tv") : QStringLiteral("chair");
}

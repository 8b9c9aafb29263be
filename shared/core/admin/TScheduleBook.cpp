/*
 * Parses times and weekdays from text and adds, lists and removes a clinic's timed entries in
 * SCHEDULER, one row for each day. Add checks the clinic, the content and the free minute before
 * it builds a ListBlock, so the rows for all its days go to the server in one Run. Entries are
 * matched to the minute: the check for a taken minute ignores seconds, and Add stores none.
 */
#include "core/admin/TScheduleBook.h"

#include "core/OrvixError.h"
#include "core/admin/ContentAddress.h"
#include "core/admin/ListBlock.h"
#include "core/admin/MakerConnection.h"
#include "core/admin/MakerRecords.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

QString MinuteText(QTime time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

[[noreturn]] void BadDays(const QString &text)
{
    throw OrvixError(QStringLiteral("요일이 올바르지 않습니다: %1 (1 월요일 … 7 일요일, 예: 1-5 "
                                    "또는 1,3,5)")
                         .arg(text));
}

// Spaces around a number are allowed, as in "1 - 5". whole is the full input, so that the message
// shows what was typed and not just the failing part.
int Day(const QString &text, const QString &whole)
{
    bool number = false;
    const int day = text.trimmed().toInt(&number);
    if (!number || day < 1 || day > 7)
        BadDays(whole);
    return day;
}

} // namespace

QTime TScheduleBook::ParseTime(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,2}):([0-9]{2})$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    // No match gives -1, so the one range test below refuses both a wrong form and a wrong number.
    // "9:05" passes; "9:5" does not, as minutes need two digits.
    const int hour = match.hasMatch() ? match.captured(1).toInt() : -1;
    const int minute = match.hasMatch() ? match.captured(2).toInt() : -1;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
        throw OrvixError(
            QStringLiteral("시각이 올바르지 않습니다: %1 (00:00 … 23:59, 예: 09:05)").arg(text));
    return QTime(hour, minute);
}

// The result is sorted and free of duplicates: "7,1-3,2" gives 1, 2, 3, 7. It is never empty,
// because an empty text still splits into one empty part, which Day refuses.
QList<int> TScheduleBook::ParseDays(const QString &text)
{
    QList<int> days;
    const QStringList parts = text.split(QLatin1Char(','));
    for (const QString &part : parts) {
        const QStringList range = part.split(QLatin1Char('-'));
        if (range.size() > 2)
            BadDays(text);
        // A single day has one part, which is both first and last: "4" is read as 4-4. A range
        // does not wrap round the week, so "6-1" is refused.
        const int first = Day(range.first(), text);
        const int last = Day(range.last(), text);
        if (last < first)
            BadDays(text);
        for (int day = first; day <= last; ++day)
            if (!days.contains(day))
                days << day;
    }
    std::sort(days.begin(), days.end());
    return days;
}

// Compares the times as HH:mm text, so an entry at 09:05:30 also takes up 09:05. The first clash
// found in List's order is the one reported.
void TScheduleBook::RequireFreeMinute(int memberId, QTime time, const QList<int> &days)
{
    for (const Entry &e : List(memberId))
        if (days.contains(e.day) && MinuteText(e.time) == MinuteText(time))
            throw OrvixError(
                QStringLiteral("병원 %1 에는 요일 %2 의 %3 에 이미 시간 항목 %4 (%5)이(가) "
                               "있습니다.")
                    .arg(memberId)
                    .arg(e.day)
                    .arg(MinuteText(time))
                    .arg(e.id)
                    .arg(e.name));
}

QList<int> TScheduleBook::Add(int memberId, int contentId, QTime time, const QList<int> &days)
{
    TUniConnection &data = m_maker.data();
    MakerRecords::RequireClinic(data, memberId);
    const MakerRecords::Content content = MakerRecords::RequireContent(data, contentId);
    if (content.group)
        throw OrvixError(QStringLiteral("시간 항목은 그룹이 아닌 콘텐츠여야 합니다 (%1 은(는) "
                                        "그룹입니다).")
                             .arg(contentId));
    // Only an item with an address within ContentAddress's length limit can be scheduled, although
    // the row itself stores just the content ID.
    if (content.url.size() > ContentAddress::kMaxLength)
        throw OrvixError(QStringLiteral("콘텐츠 %1 의 주소가 %2자를 넘어 시간 항목으로 쓸 수 "
                                        "없습니다.")
                             .arg(contentId)
                             .arg(ContentAddress::kMaxLength));
    if (days.isEmpty() || !time.isValid())
        throw OrvixError(QStringLiteral("시간 항목에 요일과 시각이 있어야 합니다."));
    RequireFreeMinute(memberId, time, days);
    ListBlock block;
    block.input(QStringLiteral("M"), QStringLiteral("INTEGER"), memberId);
    block.input(QStringLiteral("C"), QStringLiteral("INTEGER"), contentId);
    // Rebuilt from hour and minute to drop seconds, in line with the minute check above.
    block.input(QStringLiteral("T"), QStringLiteral("TIME"), QTime(time.hour(), time.minute()));
    const QStringList dayNames = block.integers(QStringLiteral("D"), days);
    block.variable(QStringLiteral("NEW_ID INTEGER"));
    // NEW_ID is a single variable that each INSERT overwrites, so keep has to follow each INSERT
    // directly. The IDs kept are what Run returns.
    for (const QString &day : dayNames) {
        block.statement(QStringLiteral("INSERT INTO SCHEDULER (MEMBER_ID, S_DAY, C_TIME, C_ID) "
                                       "VALUES (:M, :%1, :T, :C) RETURNING ID INTO :NEW_ID;")
                            .arg(day));
        block.keep(QStringLiteral("NEW_ID"));
    }
    return block.Run(data);
}

QList<TScheduleBook::Entry> TScheduleBook::List(int memberId)
{
    TUniConnection &data = m_maker.data();
    MakerRecords::RequireClinic(data, memberId);
    // The name comes from CONTENTS by an inner join, so a row whose C_ID has no content there is
    // not listed. The order is by day, then time, then ID.
    RowSet rows = data.select(QStringLiteral("SELECT S.ID, S.S_DAY, S.C_TIME, S.C_ID, C.C_NAME "
                                             "FROM SCHEDULER S JOIN CONTENTS C ON C.ID = S.C_ID "
                                             "WHERE S.MEMBER_ID = ? ORDER BY S.S_DAY, S.C_TIME, "
                                             "S.ID"),
                              {memberId});
    QList<Entry> entries;
    for (rows.first(); !rows.eof(); rows.next())
        entries << Entry{
            rows.asInteger(QStringLiteral("ID")), rows.asInteger(QStringLiteral("S_DAY")),
            rows.value(QStringLiteral("C_TIME")).toTime(), rows.asInteger(QStringLiteral("C_ID")),
            rows.asString(QStringLiteral("C_NAME"))};
    return entries;
}

void TScheduleBook::Remove(int scheduleId)
{
    RowSet row = m_maker.data().select(
        QStringLiteral("DELETE FROM SCHEDULER WHERE ID = ? RETURNING MEMBER_ID"), {scheduleId});
    // Firebird can answer a DELETE with RETURNING that hit no row with one row of nulls instead of
    // an empty result, so both mean that the entry does not exist.
    if (row.isEmpty() || row.value(QStringLiteral("MEMBER_ID")).isNull())
        throw OrvixError(QStringLiteral("시간 항목 %1 이(가) 없습니다.").arg(scheduleId));
}

/*
 * Builds the two CSV reports on a clinic and sums their counts. Plays and Calls differ only in
 * header and SQL; Csv checks the span and the clinic, runs the query and turns each row into a
 * line. Totals works on those finished lines, not on the database, so it relies on their column
 * order.
 */
#include "core/admin/TActivityReport.h"

#include <algorithm>

#include "core/OrvixError.h"
#include "core/admin/MakerConnection.h"
#include "core/admin/MakerRecords.h"

#include <QRegularExpression>

namespace {

// The span's bounds as time stamps: from the first day's start to the day after the last.
QVariantList SpanBinds(int memberId, QDate from, QDate to)
{
    // The end is exclusive: 2027-01-04 to 2027-01-04 becomes from 01-04 00:00 up to, not
    // including, 01-05 00:00. The order must match the three ? marks of each query.
    return {memberId, from.startOfDay(), to.addDays(1).startOfDay()};
}

} // namespace

QDate TActivityReport::ParseDate(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    const QDate date = QDate::fromString(text, Qt::ISODate);
    // Both checks are needed: the pattern fixes the written form, and isValid() turns away days
    // such as 2027-02-30.
    if (!form.match(text).hasMatch() || !date.isValid())
        throw OrvixError(QStringLiteral("날짜가 올바르지 않습니다: %1 (예: 2027-01-04)").arg(text));
    return date;
}

void TActivityReport::RequireSpan(int memberId, QDate from, QDate to)
{
    if (!from.isValid() || !to.isValid() || to < from)
        throw OrvixError(QStringLiteral("기간이 올바르지 않습니다: 끝 날짜가 시작 날짜보다 "
                                        "앞설 수 없습니다."));
    MakerRecords::RequireClinic(m_maker.data(), memberId);
}

QStringList TActivityReport::Csv(const QString &header, const QString &sql, int memberId,
                                 QDate from, QDate to)
{
    RequireSpan(memberId, from, to);
    RowSet rows = m_maker.data().select(sql, SpanBinds(memberId, from, to));
    QStringList lines{header};
    for (const QVariantList &row : rows.rows()) {
        QStringList fields;
        for (const QVariant &value : row)
            fields << (value.metaType().id() == QMetaType::QDate
                           ? value.toDate().toString(Qt::ISODate)
                           : CsvField(value.toString()));
        lines << fields.join(QLatin1Char(','));
    }
    return lines;
}

QStringList TActivityReport::Plays(int memberId, QDate from, QDate to)
{
    // The left join keeps plays whose item is no longer in CONTENTS. The name is not grouped on,
    // so MAX picks the one there is.
    return Csv(
        QStringLiteral("date,item_id,item_name,plays"),
        QStringLiteral("SELECT CAST(H.PLAY_DATE AS DATE), H.CONTENT_ID, MAX(C.C_NAME), COUNT(*) "
                       "FROM CONTENT_PLAY_HISTORY H LEFT JOIN CONTENTS C ON C.ID = H.CONTENT_ID "
                       "WHERE H.MEMBER_ID = ? AND H.PLAY_DATE >= ? AND H.PLAY_DATE < ? "
                       "GROUP BY CAST(H.PLAY_DATE AS DATE), H.CONTENT_ID ORDER BY 1, 2"),
        memberId, from, to);
}

QStringList TActivityReport::Calls(int memberId, QDate from, QDate to)
{
    return Csv(QStringLiteral("date,hour,calls"),
               QStringLiteral("SELECT CAST(CALL_TIME AS DATE), EXTRACT(HOUR FROM CALL_TIME), "
                              "COUNT(*) FROM RESERVE_CALL_HISTORY "
                              "WHERE MEMBER_ID = ? AND CALL_TIME >= ? AND CALL_TIME < ? "
                              "GROUP BY CAST(CALL_TIME AS DATE), EXTRACT(HOUR FROM CALL_TIME) "
                              "ORDER BY 1, 2"),
               memberId, from, to);
}

QString TActivityReport::CsvField(const QString &text)
{
    static const QRegularExpression special(QStringLiteral("[,\"\r\n]"));
    if (!text.contains(special))
        return text;
    // A copy, because replace() changes the string in place. The text a"b,c becomes "a""b,c".
    QString quoted = text;
    return QLatin1Char('"') + quoted.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QList<TActivityReport::Total> TActivityReport::Totals(const QStringList &csv, int keyColumn)
{
    QList<Total> totals;
    for (qsizetype i = 1; i < csv.size(); ++i) { // after the header
        // The date and the hour are never quoted; the count is the last field.
        const QString key = csv[i].section(QLatin1Char(','), keyColumn, keyColumn);
        const int count = csv[i].section(QLatin1Char(','), -1).toInt();
        // A linear search over a list, not a hash, keeps the keys in the order they first come.
        auto found = std::find_if(totals.begin(), totals.end(),
                                  [&key](const Total &t) { return t.key == key; });
        if (found == totals.end())
            totals << Total{key, count};
        else
            found->count += count;
    }
    return totals;
}

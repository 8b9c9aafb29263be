#pragma once
// The maker's reports on one clinic over a span of days, as CSV lines (a header line first):
// the plays of each item per day, from the play history the TV display and the chair PCs
// write (their own clocks), and the patient calls per hour, from the calls' record (the
// server's clock). Both days count; rows go by date, then item or hour.
#include <QDate>
#include <QString>
#include <QStringList>

class MakerConnection;

class TActivityReport
{
public:
    explicit TActivityReport(MakerConnection &maker) : m_maker(maker) {}

    // "YYYY-MM-DD"; throws OrvixError otherwise.
    static QDate ParseDate(const QString &text);

    // date,item_id,item_name,plays
    QStringList Plays(int memberId, QDate from, QDate to);
    // date,hour,calls
    QStringList Calls(int memberId, QDate from, QDate to);

    // A report's counts (its last column) summed by one of its first two columns (0: the
    // date, 1: the calls' hour), in the order each key first comes: plays per day, calls
    // per hour.
    struct Total
    {
        QString key;
        int count = 0;
    };
    static QList<Total> Totals(const QStringList &csv, int keyColumn);

    // A CSV field: quoted when it holds a comma, a quote or a line break.
    static QString CsvField(const QString &text);

private:
    void RequireSpan(int memberId, QDate from, QDate to);
    // header, then one line per row of sql (binds: the clinic, the span's bounds).
    QStringList Csv(const QString &header, const QString &sql, int memberId, QDate from, QDate to);

    MakerConnection &m_maker;
};

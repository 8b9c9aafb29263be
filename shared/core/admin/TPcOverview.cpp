/*
 * Lists clinic PCs with their newest log-in and an online state, and counts those states per
 * clinic. Pcs and Clinics both go through Read, which joins each PC to its log-in row, fetches the
 * server's open attachments once and lets TPcPresence decide each state. Count then works on plain
 * lists, without touching the connection.
 */
#include "core/admin/TPcOverview.h"

#include "core/OrvixError.h"
#include "core/admin/MakerConnection.h"
#include "core/admin/TClinicAccounts.h"

#include <QHash>

namespace {

// A database null must stay a null QDateTime, because TPcPresence reads a null log-in as never
// logged in and a null log-out as still open.
QDateTime DateTimeOf(const QVariant &value)
{
    return value.isNull() ? QDateTime() : value.toDateTime();
}

} // namespace

QList<TPcOverview::Pc> TPcOverview::Pcs(int memberId)
{
    return Read(QStringLiteral("WHERE U.MEMBER_ID = ?"), {memberId});
}

QList<TPcOverview::ClinicCount> TPcOverview::Clinics()
{
    QList<ClinicCount> clinics;
    // Clinics start at 0 and 0, so one without PCs still appears. One read without a WHERE clause
    // then serves them all instead of a query for each clinic.
    for (const TClinicAccounts::Clinic &c : TClinicAccounts(m_maker).Clinics())
        clinics << ClinicCount{c.memberId, c.name, c.state, 0, 0};
    return Count(clinics, Read({}, {}));
}

QList<TPcOverview::ClinicCount> TPcOverview::Count(const QList<ClinicCount> &clinics,
                                                   const QList<Pc> &pcs)
{
    QList<ClinicCount> counted = clinics;
    QHash<int, qsizetype> at;
    // Maps a member ID to its position in counted, so the counts are raised in place and the order
    // of clinics is kept.
    for (qsizetype i = 0; i < counted.size(); ++i)
        at.insert(counted.at(i).memberId, i);
    for (const Pc &pc : pcs) {
        const auto found = at.constFind(pc.memberId);
        // A PC whose clinic is not in the given list is left out of the counts.
        if (found == at.cend())
            continue;
        ClinicCount &clinic = counted[*found];
        // Every state but Online, Never included, goes to offline.
        ++(pc.state == TPcPresence::Online ? clinic.online : clinic.offline);
    }
    return counted;
}

// where: a fixed clause of this file, never outside text.
QList<TPcOverview::Pc> TPcOverview::Read(const QString &where, const QVariantList &binds)
{
    // The newest log-in is the one with the highest ID, not the latest LOGIN_TIME, which comes
    // from the PC's clock. The LEFT JOIN keeps PCs without any log-in, their H columns null.
    // NOW_TIME comes with the rows, so they are judged by the server's time and not by this
    // machine's.
    RowSet rows = m_maker.data().select(
        QStringLiteral("SELECT U.ID, U.MEMBER_ID, U.U_KIND, U.U_NAME, H.LOGIN_TIME, "
                       "H.LOGOUT_TIME, H.LAST_PING_TIME, H.CALLER, CURRENT_TIMESTAMP AS NOW_TIME "
                       "FROM MEMBER_USER U LEFT JOIN LOGIN_HISTORY H ON H.ID = "
                       "(SELECT MAX(L.ID) FROM LOGIN_HISTORY L WHERE L.USER_ID = U.ID) %1 "
                       "ORDER BY U.MEMBER_ID, U.ID")
            .arg(where),
        binds);
    // Without PCs there is nothing to match, so the attachment query is spared.
    const QSet<QString> attached = rows.isEmpty() ? QSet<QString>() : AttachedCallers();
    QList<Pc> pcs;
    for (rows.first(); !rows.eof(); rows.next()) {
        const TPcPresence::LogIn login{DateTimeOf(rows.value(QStringLiteral("LOGIN_TIME"))),
                                       DateTimeOf(rows.value(QStringLiteral("LOGOUT_TIME"))),
                                       rows.asLargeInt(QStringLiteral("LAST_PING_TIME")),
                                       rows.asString(QStringLiteral("CALLER"))};
        pcs << Pc{rows.asInteger(QStringLiteral("ID")),
                  rows.asInteger(QStringLiteral("MEMBER_ID")),
                  rows.asInteger(QStringLiteral("U_KIND")),
                  rows.asString(QStringLiteral("U_NAME")),
                  login.loginTime,
                  login.logoutTime,
                  TPcPresence::Decide(login, attached,
                                      DateTimeOf(rows.value(QStringLiteral("NOW_TIME"))))};
    }
    return pcs;
}

QSet<QString> TPcOverview::AttachedCallers()
{
    QSet<QString> callers;
    // A failure here is only logged. The set returned then lacks callers, and Decide falls back on
    // log-in and ping times for PCs it cannot match.
    try {
        // Only the server's administrators see the other logins' attachments.
        RowSet rows = m_maker.logins().select(
            QStringLiteral("SELECT MON$REMOTE_ADDRESS AS ADDRESS, MON$REMOTE_PID AS PID, "
                           "MON$REMOTE_PROCESS AS PROCESS FROM MON$ATTACHMENTS"));
        for (rows.first(); !rows.eof(); rows.next())
            callers.insert(TPcPresence::CallerOf(rows.asString(QStringLiteral("ADDRESS")),
                                                 rows.asString(QStringLiteral("PID")),
                                                 rows.asString(QStringLiteral("PROCESS"))));
    } catch (const std::exception &e) {
        qWarning().noquote()
            << QStringLiteral("서버의 접속 목록을 읽지 못했습니다: %1").arg(MessageOf(e));
    }
    return callers;
}

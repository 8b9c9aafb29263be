/*
 * Decides from a log-in row, the server's attachments and the server's time whether a PC is
 * online, and builds the caller text by which the two sides are matched. Decide goes from the
 * surest sign to the weakest: no log-in, a log-out, an open attachment, then the age of the last
 * sign of life. These functions keep no state.
 */
#include "core/admin/TPcPresence.h"

namespace {

constexpr qint64 kDaySeconds = 86400;
constexpr qint64 kDayMs = kDaySeconds * 1000;
constexpr int kCallerLength = 300; // LOGIN_HISTORY.CALLER

} // namespace

TPcPresence::State TPcPresence::Decide(const LogIn &login, const QSet<QString> &attachedCallers,
                                       const QDateTime &serverNow, int thresholdSec)
{
    if (login.loginTime.isNull())
        return Never;
    // Stands before the attachment test, so a logged-out PC is offline even if its program is
    // still attached.
    if (!login.logoutTime.isNull())
        return Offline;
    if (!login.caller.isEmpty() && attachedCallers.contains(login.caller))
        return Online;
    QDateTime heard = login.loginTime;
    const QDateTime ping = PingTime(login.pingStamp, login.loginTime.date());
    if (ping.isValid() && ping > heard)
        heard = ping;
    // A PC clock ahead of the server's counts as just heard from.
    return heard.secsTo(serverNow) <= thresholdSec ? Online : Offline;
}

QDateTime TPcPresence::PingTime(qint64 pingStamp, const QDate &day)
{
    if (pingStamp <= 0 || !day.isValid())
        return {};
    // For 2 January 1970 the day part is 86400, so a stamp of 36086400 leaves 36000000 ms, which
    // is 10:00. A neighbouring day would shift the result by only 86.4 seconds, so the stamp
    // cannot tell its own day.
    const qint64 ms = pingStamp - QDate(1970, 1, 1).daysTo(day) * kDaySeconds;
    if (ms < 0 || ms >= kDayMs)
        return {};
    return QDateTime(day, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QString TPcPresence::CallerOf(const QString &address, const QString &pid, const QString &process)
{
    const qsizetype port = address.indexOf(QLatin1Char('/')); // as CLIENT_HOST drops it
    const QString host = port < 0 ? address : address.left(port);
    // "pc1/3050", "12" and "a.exe" give "pc1|12|a.exe". The cut applies to the joined text.
    return (host + QLatin1Char('|') + pid + QLatin1Char('|') + process).left(kCallerLength);
}

QString TPcPresence::StateText(State state)
{
    switch (state) {
    case Online:
        return QStringLiteral("연결됨");
    case Offline:
        return QStringLiteral("끊김");
    case Never:
        break;
    }
    return QStringLiteral("접속 기록 없음");
}

#pragma once
// Whether a clinic's PC is online, from its newest log-in row and the server's own clock.
// A PC is online when its newest log-in has no log-out and it was heard from lately: the
// server still holds the attachment of the program that logged in, or it logged in or pinged
// within the threshold. The programs write LAST_PING_TIME only with their log-in, so for a
// long run the attachment is what tells: a program that ends, killed too, closes it at once;
// a PC cut from power or the network leaves it until the server's keep-alive gives it up.
// The threshold covers a log-in whose attachment the maker could not match. Log-in and ping
// times come from the PC's own clock.
#include <QDateTime>
#include <QSet>
#include <QString>

class TPcPresence
{
public:
    // Three of the programs' 30-second link checks.
    static constexpr int kThresholdSec = 90;

    enum State
    {
        Never,   // no log-in known
        Offline, // logged out, or not heard from lately
        Online
    };

    struct LogIn
    {
        QDateTime loginTime;  // null: the PC never logged in
        QDateTime logoutTime; // null: still open
        qint64 pingStamp = 0; // LAST_PING_TIME, 0 when none
        QString caller;       // LOGIN_HISTORY.CALLER: host|pid|process
    };

    // attachedCallers: the callers of the server's open attachments (CallerOf each).
    static State Decide(const LogIn &login, const QSet<QString> &attachedCallers,
                        const QDateTime &serverNow, int thresholdSec = kThresholdSec);

    // The time LAST_PING_TIME stands for (days since 1970 in seconds plus the milliseconds
    // since midnight, GetPingTimeStamp): the sum is read on the log-in's own day, null when
    // it does not fit that day.
    static QDateTime PingTime(qint64 pingStamp, const QDate &day);

    // The server's LOGIN_CALLER of an attachment from MON$ATTACHMENTS' address, process ID
    // and process.
    static QString CallerOf(const QString &address, const QString &pid, const QString &process);

    static QString StateText(State state); // 연결됨 / 끊김 / 접속 기록 없음
};

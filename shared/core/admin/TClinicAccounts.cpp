/*
 * Carries a clinic from registration through approval to suspension, keeping its MEMBER row, its
 * CLINIC_LOGIN row and its database user in step. Row changes go through m_maker.data() and user
 * changes through m_maker.logins(), as separate statements. Approve and Suspend therefore first
 * read the present state with Find and then run inside Undoable, where a step registers its
 * reverse once it has succeeded. Clinics and Pcs only read.
 */
#include "core/admin/TClinicAccounts.h"

#include "core/OrvixError.h"
#include "core/admin/MakerConnection.h"
#include "core/enrol/ClinicLoginSeal.h"

#include <functional>
#include <vector>

namespace {

constexpr int kNameLength = 100; // MEMBER.COMP_NAME
constexpr int kKeyTries = 5;     // a new key that another clinic has is drawn again

// The steps a task has done, undone newest first when a later step fails.
class UndoSteps
{
public:
    // To be called only after the step itself has worked; a step that failed must not be reversed.
    void add(std::function<void()> undo) { m_steps.push_back(std::move(undo)); }

    // What could not be undone, for the message; empty when all went back.
    QString run()
    {
        QString left;
        // Newest first, as a later step may rest on an earlier one. A failing undo is noted and
        // the rest still run.
        for (auto step = m_steps.rbegin(); step != m_steps.rend(); ++step) {
            try {
                (*step)();
            } catch (const std::exception &e) {
                left += QStringLiteral(" (되돌리지 못했습니다: %1)").arg(MessageOf(e));
            }
        }
        m_steps.clear();
        return left;
    }

private:
    std::vector<std::function<void()>> m_steps;
};

// failed: what the message says first, e.g. "승인하지 못했습니다".
void Undoable(const QString &failed, const std::function<void(UndoSteps &)> &task)
{
    // When the task ends normally the steps are dropped without running. On failure they run after
    // the task's lambda has been left, so an undo may refer to the caller's variables but not to
    // the lambda's own locals.
    UndoSteps undo;
    try {
        task(undo);
    } catch (const std::exception &e) {
        const QString left = undo.run();
        throw OrvixError(failed + QStringLiteral(": ") + MessageOf(e) + left);
    }
}

bool KeyTaken(TUniConnection &data, qint64 key)
{
    // Asked after a failed insert, to tell a key clash from any other failure.
    return !data.select(QStringLiteral("SELECT 1 FROM MEMBER WHERE MEMBER_UID = ?"), {key})
                .isEmpty();
}

QDateTime DateTimeOf(const QVariant &value)
{
    // A null column becomes a null QDateTime, which Pc uses for "never".
    return value.isNull() ? QDateTime() : value.toDateTime();
}

} // namespace

// The clinic as it was before a task changed anything. The undo steps take the values to put back
// from here.
struct TClinicAccounts::Account
{
    int memberId = 0;
    qint64 hospitalKey = 0;
    int state = Waiting;
    QString login; // empty: none made yet
    bool loginActive = false;
};

TClinicAccounts::NewClinic TClinicAccounts::Add(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw OrvixError(QStringLiteral("병원 이름이 비어 있습니다."));
    if (trimmed.size() > kNameLength)
        throw OrvixError(QStringLiteral("병원 이름은 %1자까지입니다 (%2자).")
                             .arg(kNameLength)
                             .arg(trimmed.size()));
    TUniConnection &data = m_maker.data();
    // The loop ends only by return or throw. A key that another clinic has makes the insert fail
    // and a new one is drawn; the fifth failure, or one with the key still free, passes the
    // insert's own error on.
    for (int attempt = 1;; ++attempt) {
        const qint64 key = ClinicLoginSeal::NewHospitalKey();
        try {
            // Run as a select because RETURNING hands back a row. APPROVED 0 is Waiting, so the
            // clinic has no login until Approve.
            RowSet row = data.select(QStringLiteral("INSERT INTO MEMBER (MEMBER_UID, COMP_NAME, "
                                                    "APPROVED) VALUES (?, ?, 0) RETURNING ID"),
                                     {key, trimmed});
            return {row.asInteger(QStringLiteral("ID")), key};
        } catch (const OrvixError &) {
            if (attempt == kKeyTries || !KeyTaken(data, key))
                throw;
        }
    }
}

TClinicAccounts::Account TClinicAccounts::Find(int memberId)
{
    // The left join also finds a clinic with no login yet. Its login is then empty, which is how
    // Approve and Suspend recognise the case.
    RowSet row = m_maker.data().select(
        QStringLiteral("SELECT M.MEMBER_UID, M.APPROVED, L.LOGIN_NAME, L.ACTIVE FROM MEMBER M "
                       "LEFT JOIN CLINIC_LOGIN L ON L.MEMBER_ID = M.ID WHERE M.ID = ?"),
        {memberId});
    if (row.isEmpty())
        throw OrvixError(QStringLiteral("회원 번호 %1 인 병원이 없습니다.").arg(memberId));
    Account account;
    account.memberId = memberId;
    account.hospitalKey = row.asLargeInt(QStringLiteral("MEMBER_UID"));
    account.state = row.asInteger(QStringLiteral("APPROVED"));
    account.login = row.asString(QStringLiteral("LOGIN_NAME")).trimmed();
    account.loginActive = row.asInteger(QStringLiteral("ACTIVE")) == 1;
    return account;
}

QString TClinicAccounts::Approve(int memberId)
{
    const Account account = Find(memberId);
    // A login is made only once. Approving again after a suspension enables the same user and
    // leaves its password and seal as they were.
    if (account.login.isEmpty())
        return MakeLogin(account);
    EnableLogin(account);
    return account.login;
}

QString TClinicAccounts::LoginPrefix()
{
    RowSet row = m_maker.data().select(QStringLiteral(
        "SELECT SETTING_VALUE FROM SERVER_SETTING WHERE NAME = 'CLINIC_LOGIN_PREFIX'"));
    const QString prefix =
        row.isEmpty() ? QString() : row.asString(QStringLiteral("SETTING_VALUE")).trimmed();
    // A missing row and a blank value both stop here, as the login name would otherwise be a bare
    // number.
    if (prefix.isEmpty())
        throw OrvixError(QStringLiteral("서버 설정에 병원 로그인 이름의 접두어"
                                        "(CLINIC_LOGIN_PREFIX)가 없습니다."));
    return prefix;
}

QString TClinicAccounts::MakeLogin(const Account &account)
{
    // The member ID makes the name unique per clinic: prefix clinic_ and ID 12 give clinic_12.
    const QString login = LoginPrefix() + QString::number(account.memberId);
    const QString quoted = MakerConnection::QuotedLogin(login);
    // The plain password is not returned. It goes into CREATE USER and, sealed with the hospital
    // key, into CLINIC_LOGIN.
    const QString password = ClinicLoginSeal::NewPassword();
    const QString literal = MakerConnection::PasswordLiteral(password);
    TUniConnection &logins = m_maker.logins();
    Undoable(
        QStringLiteral("병원 %1 의 로그인을 만들지 못했습니다").arg(account.memberId),
        [&](UndoSteps &undo) {
            // The name and password are part of the statement's text, not binds, hence the quoted
            // forms. Passing both to one arg() call keeps a % sign in the first from being taken
            // for a place marker.
            logins.exec(QStringLiteral("CREATE USER %1 PASSWORD %2").arg(quoted, literal));
            // Added only after CREATE USER worked, so a user of that name that existed before is
            // not dropped when the creation fails.
            undo.add([&] { logins.exec(QStringLiteral("DROP USER %1").arg(quoted)); });
            // The grant comes before the rows: the clinic is marked approved only once its login
            // exists and has its rights. A failure from here on drops the user again.
            logins.exec(QStringLiteral("EXECUTE PROCEDURE ORVIX_GRANT_CLINIC(?)"), {login});
            // One statement: the login's row and the approval together.
            m_maker.data().exec(
                QStringLiteral(
                    "EXECUTE BLOCK (ID INTEGER = ?, LOGIN VARCHAR(63) = ?, "
                    "SEAL VARCHAR(255) = ?) AS BEGIN "
                    "INSERT INTO CLINIC_LOGIN (MEMBER_ID, LOGIN_NAME, LOGIN_SEAL, ACTIVE, "
                    "REG_DATE) VALUES (:ID, :LOGIN, :SEAL, 1, CURRENT_TIMESTAMP); "
                    "UPDATE MEMBER SET APPROVED = 1 WHERE ID = :ID; END"),
                {account.memberId, login, ClinicLoginSeal::Seal(password, account.hospitalKey)});
        });
    return login;
}

void TClinicAccounts::EnableLogin(const Account &account)
{
    const QString quoted = MakerConnection::QuotedLogin(account.login);
    TUniConnection &logins = m_maker.logins();
    Undoable(QStringLiteral("병원 %1 을(를) 다시 승인하지 못했습니다").arg(account.memberId),
             [&](UndoSteps &undo) {
                 logins.exec(QStringLiteral("ALTER USER %1 ACTIVE").arg(quoted));
                 // A login that was already active stays so if the rows cannot be updated; undoing
                 // would switch off one in use.
                 if (!account.loginActive)
                     undo.add([&] {
                         logins.exec(QStringLiteral("ALTER USER %1 INACTIVE").arg(quoted));
                     });
                 // The last step needs no undo: both updates are in one block and succeed or fail
                 // together.
                 m_maker.data().exec(
                     QStringLiteral("EXECUTE BLOCK (ID INTEGER = ?) AS BEGIN "
                                    "UPDATE CLINIC_LOGIN SET ACTIVE = 1 WHERE MEMBER_ID = :ID; "
                                    "UPDATE MEMBER SET APPROVED = 1 WHERE ID = :ID; END"),
                     {account.memberId});
             });
}

void TClinicAccounts::Suspend(int memberId)
{
    const Account account = Find(memberId);
    TUniConnection &data = m_maker.data();
    // Worked out before the task starts, because the undo step below holds a reference to it and
    // runs after the task's lambda has ended.
    const QString quoted =
        account.login.isEmpty() ? QString() : MakerConnection::QuotedLogin(account.login);
    Undoable(QStringLiteral("병원 %1 을(를) 정지하지 못했습니다").arg(memberId),
             [&](UndoSteps &undo) {
                 // The server refuses the clinic's rows from here on, to attachments already open
                 // too.
                 data.exec(QStringLiteral(
                               "EXECUTE BLOCK (ID INTEGER = ?) AS BEGIN "
                               "UPDATE MEMBER SET APPROVED = 2 WHERE ID = :ID; "
                               "UPDATE CLINIC_LOGIN SET ACTIVE = 0 WHERE MEMBER_ID = :ID; END"),
                           {memberId});
                 // Puts back the state that was read, not simply Approved: a clinic that was
                 // Waiting returns to 0 and a login that was inactive stays inactive.
                 undo.add([&] {
                     data.exec(QStringLiteral(
                                   "EXECUTE BLOCK (ID INTEGER = ?, STATE INTEGER = ?, "
                                   "ACTIVE SMALLINT = ?) AS BEGIN "
                                   "UPDATE MEMBER SET APPROVED = :STATE WHERE ID = :ID; "
                                   "UPDATE CLINIC_LOGIN SET ACTIVE = :ACTIVE WHERE MEMBER_ID = "
                                   ":ID; END"),
                               {memberId, account.state, account.loginActive ? 1 : 0});
                 });
                 // Leaves only the task. A clinic with no login has no user to disable and no
                 // attachments to cut, so its suspension is complete.
                 if (quoted.isEmpty())
                     return;
                 TUniConnection &logins = m_maker.logins();
                 // Disabled before the attachments are deleted; the other way round, a PC that was
                 // cut off could log in again in between.
                 logins.exec(QStringLiteral("ALTER USER %1 INACTIVE").arg(quoted));
                 // Fetches logins() anew rather than capturing the local reference, which is gone
                 // by the time an undo runs.
                 if (account.loginActive)
                     undo.add([this, &quoted] {
                         m_maker.logins().exec(QStringLiteral("ALTER USER %1 ACTIVE").arg(quoted));
                     });
                 // Its PCs' open attachments end now, not at their next log-in.
                 logins.exec(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$USER = ?"),
                             {account.login});
             });
}

QList<TClinicAccounts::Clinic> TClinicAccounts::Clinics()
{
    // The left join lists clinics with no login too, with an empty login name.
    RowSet rows = m_maker.data().select(
        QStringLiteral("SELECT M.ID, M.APPROVED, L.LOGIN_NAME, M.COMP_NAME FROM MEMBER M "
                       "LEFT JOIN CLINIC_LOGIN L ON L.MEMBER_ID = M.ID ORDER BY M.ID"));
    QList<Clinic> clinics;
    for (rows.first(); !rows.eof(); rows.next())
        clinics << Clinic{rows.asInteger(QStringLiteral("ID")),
                          rows.asInteger(QStringLiteral("APPROVED")),
                          rows.asString(QStringLiteral("LOGIN_NAME")).trimmed(),
                          rows.asString(QStringLiteral("COMP_NAME"))};
    return clinics;
}

QList<TClinicAccounts::Pc> TClinicAccounts::Pcs(int memberId)
{
    Find(memberId); // an unknown clinic is an error, not an empty list
    // The two MAX values are taken separately and may belong to different sessions: a last login
    // today with a last logout yesterday means no logout has been recorded since. A PC with no
    // history is still listed, with both times null.
    RowSet rows = m_maker.data().select(
        QStringLiteral("SELECT U.ID, U.U_KIND, U.U_NAME, U.REG_DATE, "
                       "(SELECT MAX(H.LOGIN_TIME) FROM LOGIN_HISTORY H WHERE H.USER_ID = U.ID) "
                       "AS LAST_LOGIN, "
                       "(SELECT MAX(H.LOGOUT_TIME) FROM LOGIN_HISTORY H WHERE H.USER_ID = U.ID) "
                       "AS LAST_LOGOUT "
                       "FROM MEMBER_USER U WHERE U.MEMBER_ID = ? ORDER BY U.ID"),
        {memberId});
    QList<Pc> pcs;
    for (rows.first(); !rows.eof(); rows.next())
        pcs << Pc{rows.asInteger(QStringLiteral("ID")),
                  rows.asInteger(QStringLiteral("U_KIND")),
                  rows.asString(QStringLiteral("U_NAME")),
                  DateTimeOf(rows.value(QStringLiteral("REG_DATE"))),
                  DateTimeOf(rows.value(QStringLiteral("LAST_LOGIN"))),
                  DateTimeOf(rows.value(QStringLiteral("LAST_LOGOUT")))};
    return pcs;
}

QString TClinicAccounts::StateText(int state)
{
    switch (state) {
    case Waiting:
        return QStringLiteral("승인 대기");
    case Approved:
        return QStringLiteral("승인");
    case Suspended:
        return QStringLiteral("정지");
    }
    // A value outside the three states is shown with its number, so 7 appears as 알 수 없음(7).
    return QStringLiteral("알 수 없음(%1)").arg(state);
}

QString TClinicAccounts::KindText(int kind)
{
    // These numbers are MEMBER_USER.U_KIND as stored; another kind falls through to the text with
    // its number.
    switch (kind) {
    case 1:
        return QStringLiteral("데스크");
    case 2:
        return QStringLiteral("체어");
    }
    return QStringLiteral("알 수 없음(%1)").arg(kind);
}

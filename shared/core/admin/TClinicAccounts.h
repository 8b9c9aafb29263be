#pragma once
// The maker's work on the clinics: a new clinic with its hospital key, its approval (which
// makes the clinic's own database login, or enables it again), its suspension (which disables
// the login and cuts its PCs at once), and the lists of clinics and of a clinic's PCs. Each
// task is whole or not at all: when a later step fails, the earlier ones are undone. Failures
// are OrvixError with a Korean reason.
#include <QDateTime>
#include <QList>
#include <QString>

class MakerConnection;

class TClinicAccounts
{
public:
    // MEMBER.APPROVED
    enum State
    {
        Waiting = 0,
        Approved = 1,
        Suspended = 2
    };

    struct NewClinic
    {
        int memberId = 0;
        qint64 hospitalKey = 0;
    };
    struct Clinic
    {
        int memberId = 0;
        int state = Waiting;
        QString login; // empty without one
        QString name;
    };
    struct Pc
    {
        int id = 0;
        int kind = 0; // MEMBER_USER.U_KIND: 1 desk, 2 chair
        QString name;
        QDateTime registered;
        QDateTime lastLogin; // null: never
        QDateTime lastLogout;
    };

    explicit TClinicAccounts(MakerConnection &maker) : m_maker(maker) {}

    // A clinic waiting for approval, with a new hospital key. name is trimmed: 1 to 100
    // characters.
    NewClinic Add(const QString &name);
    // Returns the clinic's login name.
    QString Approve(int memberId);
    void Suspend(int memberId);

    QList<Clinic> Clinics();
    QList<Pc> Pcs(int memberId);

    static QString StateText(int state); // 승인 대기 / 승인 / 정지
    static QString KindText(int kind);   // 데스크 / 체어

private:
    struct Account;
    Account Find(int memberId);
    QString MakeLogin(const Account &account);
    void EnableLogin(const Account &account);
    QString LoginPrefix();

    MakerConnection &m_maker;
};

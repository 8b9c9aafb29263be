#pragma once
// What the maker sees of the clinics' PCs: each PC with its role, its newest log-in and
// log-out and whether it is online (TPcPresence, on the server's clock and the server's open
// attachments), and per clinic how many of its PCs are online. Failures are OrvixError with
// a Korean reason.
#include "core/admin/TPcPresence.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantList>

class MakerConnection;

class TPcOverview
{
public:
    struct Pc
    {
        int id = 0;
        int memberId = 0;
        int kind = 0; // MEMBER_USER.U_KIND: 1 desk, 2 chair
        QString name;
        QDateTime lastLogin; // of its newest log-in; null: never
        QDateTime lastLogout;
        TPcPresence::State state = TPcPresence::Never;
    };
    struct ClinicCount
    {
        int memberId = 0;
        QString name;
        int clinicState = 0; // MEMBER.APPROVED
        int online = 0;
        int offline = 0; // with those that never logged in
    };

    explicit TPcOverview(MakerConnection &maker) : m_maker(maker) {}

    QList<Pc> Pcs(int memberId);
    QList<ClinicCount> Clinics();

    // Every clinic of clinics with its PCs of pcs counted.
    static QList<ClinicCount> Count(const QList<ClinicCount> &clinics, const QList<Pc> &pcs);

private:
    QList<Pc> Read(const QString &where, const QVariantList &binds);
    QSet<QString> AttachedCallers();

    MakerConnection &m_maker;
};

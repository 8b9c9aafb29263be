#pragma once
// What the setup program's tests share: their clinics on the real server, the enrolment
// login the setup program connects with, installation packages that record that they ran,
// and a private identity store and connection file.
#include "OwnerOnly.h"
#include "TestClinic.h"
#include "TestDatabase.h"
#include "core/db/ConnectionSettings.h"
#include "core/enrol/ClinicLoginSeal.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <tuple>

namespace SetupFixture {

// An approved clinic with its own login, one waiting for approval, and an approved one
// whose login the maker has not made.
constexpr int kClinic = 9401;
constexpr int kUnapprovedClinic = 9402;
constexpr int kNoLoginClinic = 9403;
constexpr qint64 kClinicKey = qint64(kClinic) * 10000 + 1;
constexpr qint64 kUnapprovedKey = qint64(kUnapprovedClinic) * 10000 + 1;
constexpr qint64 kNoLoginKey = qint64(kNoLoginClinic) * 10000 + 1;
const QString kClinicName = QStringLiteral("설치시험 치과");

// The demo clinic (demo-data.sql), whose own login the test environment's ORVIX_DB_USER is.
constexpr int kDemoClinic = 1;
constexpr qint64 kDemoKey = 5000001;

// The programs' connection settings as the test environment gives them: the demo clinic's
// own login.
inline const QString &DemoLogin()
{
    static const QString login = qEnvironmentVariable("ORVIX_DB_USER");
    return login;
}

// From here on the setup program (in this process and the ones it starts) connects as the
// enrolment login, as in the field.
inline void ConnectAsEnrolment()
{
    DemoLogin();
    qputenv("ORVIX_DB_USER", qgetenv("ORVIX_ENROL_USER"));
    qputenv("ORVIX_DB_PASSWORD", qgetenv("ORVIX_ENROL_PASSWORD"));
}

// The programs connect with the connection file alone, as on a PC the setup program enrolled.
inline void ConnectWithTheFileAlone()
{
    DemoLogin();
    qunsetenv("ORVIX_DB_USER");
    qunsetenv("ORVIX_DB_PASSWORD");
}

inline QString ClinicLogin(int memberId = kClinic)
{
    return TestDatabase::scalar("SELECT LOGIN_NAME FROM CLINIC_LOGIN WHERE MEMBER_ID = ?",
                                {memberId})
        .toString();
}

// The clinic login's password, as the server keeps it sealed.
inline QString ClinicPassword(int memberId = kClinic, qint64 key = kClinicKey)
{
    const QString seal =
        TestDatabase::scalar("SELECT LOGIN_SEAL FROM CLINIC_LOGIN WHERE MEMBER_ID = ?", {memberId})
            .toString();
    return ClinicLoginSeal::Open(seal, key).value_or(QString());
}

// The enrolment login's failed key checks from this PC are forgotten.
inline void ForgetFailedKeyChecks()
{
    TestDatabase::exec("DELETE FROM ENROL_ATTEMPT");
}

// The connection file the setup program leaves for the programs under configDir.
inline QString ConnectionFile(const QString &configDir)
{
    return configDir + QStringLiteral("/Pellam/orvix-db.ini");
}

// Its settings as a program reads them, with no ORVIX_DB_USER or ORVIX_DB_PASSWORD.
inline ConnectionSettings ConnectionOnDisk(const QString &configDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ORVIX_DB_USER"));
    env.remove(QStringLiteral("ORVIX_DB_PASSWORD"));
    return ConnectionSettings::load(ConnectionFile(configDir), env);
}

inline QString TestClinicIds()
{
    return QStringLiteral("%1, %2, %3").arg(kClinic).arg(kUnapprovedClinic).arg(kNoLoginClinic);
}

inline void RemoveRows()
{
    for (const char *table :
         {"SETUP_HISTORY", "MEMBER_USER", "RESERVE1", "RESERVE2", "LOGIN_HISTORY"})
        TestDatabase::exec(QStringLiteral("DELETE FROM %1 WHERE MEMBER_ID IN (%2)")
                               .arg(QLatin1String(table), TestClinicIds()));
    ForgetFailedKeyChecks();
}

inline void RemoveClinics()
{
    RemoveRows();
    TestClinic::RemoveLogin(kClinic);
    TestDatabase::exec(QStringLiteral("DELETE FROM MEMBER WHERE ID IN (%1)").arg(TestClinicIds()));
}

inline void AddClinics()
{
    RemoveClinics();
    TestClinic::Add(kClinic, kClinicName, false);
    for (const auto &[id, key, name, approved] :
         {std::tuple{kUnapprovedClinic, kUnapprovedKey, "미승인 치과", 0},
          std::tuple{kNoLoginClinic, kNoLoginKey, "로그인 없는 치과", 1}})
        TestDatabase::exec("INSERT INTO MEMBER (ID, MEMBER_UID, COMP_NAME, APPROVED) "
                           "VALUES (?, ?, ?, ?)",
                           {id, key, QString::fromUtf8(name), approved});
}

// What a test registered for the demo clinic, by the PCs' user UIDs.
inline void RemoveDemoPcs(const QStringList &userUids)
{
    for (const QString &uid : userUids) {
        TestDatabase::exec("DELETE FROM LOGIN_HISTORY WHERE USER_ID IN "
                           "(SELECT ID FROM MEMBER_USER WHERE USER_UID = ?)",
                           {uid});
        TestDatabase::exec("DELETE FROM SETUP_HISTORY WHERE USER_GUID = ?", {uid});
        TestDatabase::exec("DELETE FROM MEMBER_USER WHERE USER_UID = ?", {uid});
    }
}

// The two packages in folder: each adds its file name to "ran", then waits until the file
// "release" exists (at most 60 s) before it ends.
inline void WritePackages(const QString &folder)
{
    for (const char *name : {"orvix_setup_client.exe", "orvix_setup_chair.exe"}) {
        QFile f(folder + '/' + QLatin1String(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\n"
                               "echo \"${0##*/}\" >> '%1/ran'\n"
                               "n=0\n"
                               "while [ ! -e '%1/release' ] && [ $n -lt 3000 ]; do\n"
                               "  sleep 0.02; n=$((n + 1))\n"
                               "done\n")
                    .arg(folder)
                    .toUtf8());
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
}

inline QStringList PackagesRan(const QString &folder)
{
    QFile f(folder + QStringLiteral("/ran"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

// The identity values in the store under configDir; empty when there is no store.
inline QMap<QString, QString> IdentityOnDisk(const QString &configDir)
{
    QMap<QString, QString> out;
    const QString file = configDir + QStringLiteral("/Pellam/orvix.conf");
    if (!QFile::exists(file))
        return out;
    QSettings s(file, QSettings::IniFormat);
    for (const QString &key : s.allKeys())
        out.insert(key, s.value(key).toString());
    return out;
}

} // namespace SetupFixture

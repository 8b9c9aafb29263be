#pragma once
// What the setup program's tests share: their clinics on the real server, the enrolment
// login the setup program connects with, installation packages that record that they ran,
// and a private identity store and connection file.
#include "OwnerOnly.h"
#include "TestClinic.h"
#include "TestDatabase.h"
#include "core/db/ConnectionSettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace SetupFixture {

constexpr int kClinic = 9401;
constexpr int kUnapprovedClinic = 9402;
constexpr qint64 kClinicKey = qint64(kClinic) * 10000 + 1;
constexpr qint64 kUnapprovedKey = qint64(kUnapprovedClinic) * 10000 + 1;
const QString kClinicName = QStringLiteral("설치시험 치과");

// The demo clinic, whose own login the test environment's ORVIX_DB_USER is.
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

inline void RemoveRows()
{
    for (const char *table :
         {"SETUP_HISTORY", "MEMBER_USER", "RESERVE1", "RESERVE2", "LOGIN_HISTORY"})
        TestDatabase::exec(QStringLiteral("DELETE FROM %1 WHERE MEMBER_ID IN (%2, %3)")
                               .arg(QLatin1String(table))
                               .arg(kClinic)
                               .arg(kUnapprovedClinic));
}

inline void AddClinics()
{
    RemoveRows();
    TestDatabase::exec(QStringLiteral("DELETE FROM MEMBER WHERE ID IN (%1, %2)")
                           .arg(kClinic)
                           .arg(kUnapprovedClinic));
    TestClinic::Add(kClinic, kClinicName, false);
    TestDatabase::exec("INSERT INTO MEMBER (ID, MEMBER_UID, COMP_NAME, APPROVED) "
                       "VALUES (?, ?, ?, 0)",
                       {kUnapprovedClinic, kUnapprovedKey, QStringLiteral("미승인 치과")});
}

inline void RemoveClinics()
{
    RemoveRows();
    TestDatabase::exec(QStringLiteral("DELETE FROM MEMBER WHERE ID IN (%1, %2)")
                           .arg(kClinic)
                           .arg(kUnapprovedClinic));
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

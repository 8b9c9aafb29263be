#include "TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QThread>

namespace TestDatabase {

namespace {

QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

QSqlQuery run(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q(admin());
    if (!q.prepare(sql))
        qFatal("prepare failed: %s\n%s", qPrintable(q.lastError().text()), qPrintable(sql));
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("exec failed: %s\n%s", qPrintable(q.lastError().text()), qPrintable(sql));
    return q;
}

} // namespace

bool configured()
{
    return !env("ORVIX_DB_PATH").isEmpty() && !env("ISC_USER").isEmpty() &&
           !env("ISC_PASSWORD").isEmpty();
}

QSqlDatabase admin()
{
    const QString name = QStringLiteral("test-admin-%1").arg(quintptr(QThread::currentThreadId()));
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name);
        if (db.isOpen())
            return db;
    }
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase("QIBASE", name);
    db.setHostName(env("ORVIX_DB_HOST"));
    if (!env("ORVIX_DB_PORT").isEmpty())
        db.setPort(env("ORVIX_DB_PORT").toInt());
    db.setDatabaseName(env("ORVIX_DB_PATH"));
    db.setUserName(env("ISC_USER"));
    db.setPassword(env("ISC_PASSWORD"));
    if (!db.open())
        qFatal("admin connection failed: %s", qPrintable(db.lastError().text()));
    return db;
}

void closeAdmin()
{
    const QString name = QStringLiteral("test-admin-%1").arg(quintptr(QThread::currentThreadId()));
    if (!QSqlDatabase::contains(name))
        return;
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}

void exec(const QString &sql, const QVariantList &binds)
{
    run(sql, binds);
}

QVariant scalar(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = run(sql, binds);
    return q.next() ? q.value(0) : QVariant();
}

QList<QVariantList> rows(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = run(sql, binds);
    QList<QVariantList> out;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i);
        out << row;
    }
    return out;
}

} // namespace TestDatabase

#pragma once
// Administrator access to the test database, for fixtures and for checking what the
// programs stored. The programs themselves connect as the clinic PC user through the
// ORVIX_DB_* variables; the administrator is ISC_USER / ISC_PASSWORD, as isql-fb reads them.
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QString>
#include <QVariant>
#include <QVariantList>

class TUniConnection;

namespace TestDatabase {

// True when the ORVIX_DB_* and ISC_* variables point at a test server.
bool configured();

// An open administrator connection (one per thread), autocommitting.
QSqlDatabase admin();

// A connection of its own, `name`, to the test database as `user` (with `role` when given),
// made at the first call and returned as it is after; stops the test when it cannot connect.
QSqlDatabase connectAs(const QString &name, const QString &user, const QString &password,
                       const QString &role = {});

// Drops this thread's administrator connection (after a server restart).
void closeAdmin();

// This test's environment with the program's login replaced by the maker's (ORVIX_ADMIN_USER,
// ORVIX_ADMIN_PASSWORD), for running the maker's console.
QProcessEnvironment makerEnvironment();

// Runs one statement as administrator with positional binds; fails the test on error.
void exec(const QString &sql, const QVariantList &binds = {});

// First column of the first row, or an invalid QVariant without rows.
QVariant scalar(const QString &sql, const QVariantList &binds = {});

// Every row, each as its list of column values.
QList<QVariantList> rows(const QString &sql, const QVariantList &binds = {});

// Posts a probe event from a connection of its own and waits until the driver delivers it.
// A connection receives events in the order the server posted them, so when this returns
// true every event posted to the driver before the call has been delivered: an event that
// has not come by then was not posted. A new subscription's first answer (which carries no
// event) has come too.
bool deliverPostedEvents(QSqlDriver *driver, int timeoutMs = 5000);
// The same through a program's connection (its subscriptions are left as they were).
bool deliverPostedEvents(TUniConnection *connection, int timeoutMs = 5000);

} // namespace TestDatabase

// Skips a test function when no test server is configured (tests run without it too).
#define REQUIRE_TEST_DATABASE()                                                                    \
    do {                                                                                           \
        if (!TestDatabase::configured())                                                           \
            QSKIP("no test database configured (ORVIX_DB_* and ISC_* variables)");                 \
    } while (0)

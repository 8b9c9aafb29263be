#pragma once
// Administrator access to the test database, for fixtures and for checking what the
// programs stored. The programs themselves connect as the clinic PC user through the
// ORVIX_DB_* variables; the administrator is ISC_USER / ISC_PASSWORD, as isql-fb reads them.
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace TestDatabase {

// True when the ORVIX_DB_* and ISC_* variables point at a test server.
bool configured();

// An open administrator connection (one per thread), autocommitting.
QSqlDatabase admin();

// Drops this thread's administrator connection (after a server restart).
void closeAdmin();

// Runs one statement as administrator with positional binds; fails the test on error.
void exec(const QString &sql, const QVariantList &binds = {});

// First column of the first row, or an invalid QVariant without rows.
QVariant scalar(const QString &sql, const QVariantList &binds = {});

// Every row, each as its list of column values.
QList<QVariantList> rows(const QString &sql, const QVariantList &binds = {});

} // namespace TestDatabase

// Skips a test function when no test server is configured (tests run without it too).
#define REQUIRE_TEST_DATABASE()                                                                    \
    do {                                                                                           \
        if (!TestDatabase::configured())                                                           \
            QSKIP("no test database configured (ORVIX_DB_* and ISC_* variables)");                 \
    } while (0)

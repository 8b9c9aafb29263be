#pragma once
// Update rows of the tests: stored as administrator, removed again afterwards. The demo
// rows (IDs below 100) stay.
#include "TestDatabase.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace UpdateRows {

inline void Insert(int kind, const QString &version, const QVariant &blob)
{
    TestDatabase::exec(QStringLiteral("INSERT INTO UPDATE_FILE (FILE_KIND, FILE_NAME, "
                                      "VERSION_NUMBER, UPDATE_FILE) VALUES (?, ?, ?, ?)"),
                       {kind, QStringLiteral("version_update.exe"), version, blob});
}

inline void RemoveTestRows()
{
    TestDatabase::exec(QStringLiteral("DELETE FROM UPDATE_FILE WHERE ID >= 100"));
}

inline int Count()
{
    return TestDatabase::scalar(QStringLiteral("SELECT COUNT(*) FROM UPDATE_FILE")).toInt();
}

} // namespace UpdateRows

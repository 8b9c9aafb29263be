#pragma once
// A report's CSV lines saved for a spreadsheet: UTF-8 with its byte-order mark (without it a
// spreadsheet on a Korean Windows reads the names in the local code page) and CRLF line ends.
#include <QString>
#include <QStringList>

namespace CsvFile {

// Replaces the file whole or leaves it as it was; throws OrvixError with a Korean reason.
void Save(const QString &path, const QStringList &lines);

} // namespace CsvFile

#include "core/admin/CsvFile.h"

#include "core/OrvixError.h"

#include <QSaveFile>

namespace CsvFile {

void Save(const QString &path, const QStringList &lines)
{
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw OrvixError(
            QStringLiteral("%1 을(를) 저장하지 못했습니다: %2").arg(path, file.errorString()));
}

} // namespace CsvFile

#include "core/admin/IdList.h"

#include "core/OrvixError.h"

#include <QRegularExpression>

namespace IdList {

QList<int> Parse(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    QList<int> ids;
    for (const QString &word : text.split(separators, Qt::SkipEmptyParts)) {
        bool number = false;
        const int id = word.toInt(&number);
        if (!number || id <= 0)
            throw OrvixError(QStringLiteral("번호가 올바르지 않습니다: %1").arg(word));
        ids << id;
    }
    return ids;
}

int ParseOne(const QString &text)
{
    const QList<int> ids = Parse(text);
    if (ids.size() != 1)
        throw OrvixError(QStringLiteral("번호 하나를 적으십시오: %1").arg(text.trimmed()));
    return ids.first();
}

} // namespace IdList

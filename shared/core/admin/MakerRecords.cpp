#include "core/admin/MakerRecords.h"

#include "core/OrvixError.h"
#include "core/db/TUniConnection.h"

namespace MakerRecords {

QString RequireClinic(TUniConnection &data, int memberId)
{
    RowSet row =
        data.select(QStringLiteral("SELECT COMP_NAME FROM MEMBER WHERE ID = ?"), {memberId});
    if (row.isEmpty())
        throw OrvixError(QStringLiteral("회원 번호 %1 인 병원이 없습니다.").arg(memberId));
    return row.asString(QStringLiteral("COMP_NAME"));
}

void RequireClinics(TUniConnection &data, const QList<int> &memberIds)
{
    for (const int id : memberIds)
        RequireClinic(data, id);
}

Content RequireContent(TUniConnection &data, int contentId)
{
    RowSet row = data.select(
        QStringLiteral("SELECT C_NAME, IS_GROUP, C_KIND, C_URL FROM CONTENTS WHERE ID = ?"),
        {contentId});
    if (row.isEmpty())
        throw OrvixError(QStringLiteral("콘텐츠 번호 %1 이(가) 없습니다.").arg(contentId));
    const bool group = row.asInteger(QStringLiteral("IS_GROUP")) == 1;
    return {contentId, row.asString(QStringLiteral("C_NAME")), group,
            group ? 0 : row.asInteger(QStringLiteral("C_KIND")),
            row.asString(QStringLiteral("C_URL"))};
}

QList<Content> RequireContents(TUniConnection &data, const QList<int> &ids)
{
    QList<Content> contents;
    for (const int id : ids)
        contents << RequireContent(data, id);
    return contents;
}

} // namespace MakerRecords

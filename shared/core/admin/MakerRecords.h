#pragma once
// What the maker's actions look up before they change anything: a clinic, a content item or
// group. Each lookup of a thing that is not there throws OrvixError with a Korean reason.
#include <QList>
#include <QString>

class TUniConnection;

namespace MakerRecords {

struct Content
{
    int id = 0;
    QString name;
    bool group = false;
    int kind = 0; // CONTENTS.C_KIND, 0 for a group
    QString url;  // empty for a group
};

// The clinic's name.
QString RequireClinic(TUniConnection &data, int memberId);
void RequireClinics(TUniConnection &data, const QList<int> &memberIds);
Content RequireContent(TUniConnection &data, int contentId);
// Every one of ids, in their order (an ID may come twice).
QList<Content> RequireContents(TUniConnection &data, const QList<int> &ids);

} // namespace MakerRecords

/*
 * Adds items and groups to the CONTENTS tables, changes the order of a group and reads both back.
 * The writing methods check their input first and throw OrvixError before any write is sent, so
 * refused input leaves the tables as they were. A single item is one plain INSERT. Group changes
 * are collected line by line in a ListBlock and reach the server together in one Run. IDs given by
 * a caller are looked up through MakerRecords, which also tells a group from a single item.
 */
#include "core/admin/TContentLibrary.h"

#include "core/OrvixError.h"
#include "core/admin/ContentAddress.h"
#include "core/admin/ListBlock.h"
#include "core/admin/MakerConnection.h"
#include "core/admin/MakerRecords.h"

#include <algorithm>

namespace {

constexpr int kNameLength = 255; // CONTENTS.C_NAME

// Takes its list by value: the caller's own order survives, which OrderGroup needs after
// comparing.
QList<int> Sorted(QList<int> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

QString IdText(const QList<int> &ids)
{
    QStringList texts;
    for (const int id : ids)
        texts << QString::number(id);
    return texts.join(QStringLiteral(", "));
}

} // namespace

QString TContentLibrary::CheckedName(const QString &name)
{
    // Trimming comes before both checks: a name of spaces alone counts as empty, and outer spaces
    // do not use up the 255 characters.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw OrvixError(QStringLiteral("이름이 비어 있습니다."));
    if (trimmed.size() > kNameLength)
        throw OrvixError(
            QStringLiteral("이름은 %1자까지입니다 (%2자).").arg(kNameLength).arg(trimmed.size()));
    return trimmed;
}

int TContentLibrary::AddItem(const QString &name, const QString &address,
                             std::optional<int> seconds)
{
    const QString checkedName = CheckedName(name);
    const ContentAddress parsed = ContentAddress::Parse(address);
    // A time that is given must be in range whatever the kind, even where it is optional. The
    // upper limit 86399 is 23:59:59, the last second of a day.
    if (seconds && (*seconds < 1 || *seconds > kMaxSeconds))
        throw OrvixError(QStringLiteral("재생 시간은 1초에서 %1초까지입니다 (%2).")
                             .arg(kMaxSeconds)
                             .arg(*seconds));
    if (!seconds && ContentAddress::NeedsDuration(parsed.kind()))
        throw OrvixError(QStringLiteral("%1은(는) 재생 시간(--seconds)이 있어야 합니다.")
                             .arg(ContentAddress::KindText(parsed.kind())));
    // The address stored is the text of the parsed form, not the argument as typed. Without a time
    // a null is bound, so C_DURATION stays NULL. RETURNING hands back the new ID within the same
    // statement.
    RowSet row = m_maker.data().select(
        QStringLiteral("INSERT INTO CONTENTS (C_NAME, IS_GROUP, C_KIND, C_DURATION, C_URL) "
                       "VALUES (?, 0, ?, ?, ?) RETURNING ID"),
        {checkedName, int(parsed.kind()),
         seconds ? QVariant(ContentAddress::DurationText(*seconds)) : QVariant(), parsed.text()});
    return row.asInteger(QStringLiteral("ID"));
}

// An unknown ID or a group throws; a bad or silent address is an ordinary result and comes back as
// text.
QString TContentLibrary::Check(int contentId, const NetworkProbe &probe)
{
    const MakerRecords::Content content = MakerRecords::RequireContent(m_maker.data(), contentId);
    if (content.group)
        throw OrvixError(
            QStringLiteral("콘텐츠 %1 은(는) 그룹입니다: 주소가 없습니다.").arg(contentId));
    // Strict mode keeps QUrl from quietly repairing a malformed address, which the default mode
    // would do.
    const QUrl url(content.url, QUrl::StrictMode);
    // A text such as "clips/a.mp4" is a valid relative URL, so validity alone is not enough: the
    // scheme must be there too.
    if (!url.isValid() || url.scheme().isEmpty())
        return QStringLiteral("주소가 아닙니다: %1").arg(content.url);
    if (url.isLocalFile())
        return ContentAddress::LocalFileProblem(url);
    return probe(url);
}

// Keeps groups one level deep: only single items may be members, and at least one is needed.
void TContentLibrary::RequireItems(const QList<int> &itemIds)
{
    if (itemIds.isEmpty())
        throw OrvixError(QStringLiteral("그룹에 넣을 콘텐츠가 없습니다."));
    for (const MakerRecords::Content &c : MakerRecords::RequireContents(m_maker.data(), itemIds))
        if (c.group)
            throw OrvixError(
                QStringLiteral("그룹 %1 은(는) 다른 그룹에 넣을 수 없습니다.").arg(c.id));
}

int TContentLibrary::AddGroup(const QString &name, const QList<int> &itemIds)
{
    const QString checkedName = CheckedName(name);
    RequireItems(itemIds);
    ListBlock block;
    block.input(QStringLiteral("NAME"), QStringLiteral("VARCHAR(255)"), checkedName);
    const QStringList items = block.integers(QStringLiteral("ITEM"), itemIds);
    // Carries the new group's ID from the first INSERT to the item rows, so that INSERT must stay
    // ahead of them in the block.
    block.variable(QStringLiteral("GROUP_ID INTEGER"));
    block.statement(QStringLiteral("INSERT INTO CONTENTS (C_NAME, IS_GROUP) VALUES (:NAME, 1) "
                                   "RETURNING ID INTO :GROUP_ID;"));
    // IDX counts from 1 in the order given: items 7, 3, 7 get places 1, 2, 3, and the repeated 7
    // has two rows of its own.
    for (int i = 0; i < items.size(); ++i)
        block.statement(QStringLiteral("INSERT INTO CONTENTS_GROUP_ITEM (GROUP_ID, IDX, "
                                       "CONTENT_ID) VALUES (:GROUP_ID, %1, :%2);")
                            .arg(i + 1)
                            .arg(items.at(i)));
    block.keep(QStringLiteral("GROUP_ID"));
    return block.Run(m_maker.data()).first();
}

void TContentLibrary::OrderGroup(int groupId, const QList<int> &itemIds)
{
    TUniConnection &data = m_maker.data();
    if (!MakerRecords::RequireContent(data, groupId).group)
        throw OrvixError(QStringLiteral("콘텐츠 %1 은(는) 그룹이 아닙니다.").arg(groupId));
    RowSet rows = data.select(QStringLiteral("SELECT ID, CONTENT_ID FROM CONTENTS_GROUP_ITEM "
                                             "WHERE GROUP_ID = ? ORDER BY IDX, ID"),
                              {groupId});
    QList<int> rowIds;
    QList<int> held;
    // Both lists grow together, so the same index in rowIds and held means the same row.
    for (rows.first(); !rows.eof(); rows.next()) {
        rowIds << rows.asInteger(QStringLiteral("ID"));
        held << rows.asInteger(QStringLiteral("CONTENT_ID"));
    }
    // Sorted lists compare how often each ID occurs, not just which IDs occur: a group holding 5,
    // 8, 5 accepts 8, 5, 5 but refuses 8, 5.
    if (Sorted(held) != Sorted(itemIds))
        throw OrvixError(QStringLiteral("그룹 %1 의 콘텐츠를 빠짐없이 한 번씩 적으십시오 "
                                        "(그룹에 있는 콘텐츠: %2).")
                             .arg(groupId)
                             .arg(held.isEmpty() ? QStringLiteral("없음") : IdText(held)));
    // Each row keeps its ID (a display finds its current item by it) and takes its new place.
    QList<int> ordered;
    // Rows 11, 12, 13 holding 5, 8, 5 and the request 5, 5, 8: the first 5 takes row 11 and its
    // place in held becomes 0, so the second 5 finds row 13, and 8 takes row 12. The rows 11, 13,
    // 12 then get IDX 1, 2, 3.
    for (const int item : itemIds) {
        const int at = int(held.indexOf(item));
        ordered << rowIds.at(at);
        held[at] = 0; // a row is placed once
    }
    ListBlock block;
    const QStringList names = block.integers(QStringLiteral("ROW"), ordered);
    for (int i = 0; i < names.size(); ++i)
        block.statement(QStringLiteral("UPDATE CONTENTS_GROUP_ITEM SET IDX = %1 WHERE ID = :%2;")
                            .arg(i + 1)
                            .arg(names.at(i)));
    block.Run(data);
}

QList<TContentLibrary::Item> TContentLibrary::Items()
{
    RowSet rows = m_maker.data().select(QStringLiteral(
        "SELECT ID, C_NAME, C_KIND, C_DURATION, C_URL FROM CONTENTS_SEL ORDER BY ID"));
    QList<Item> items;
    for (rows.first(); !rows.eof(); rows.next())
        items << Item{rows.asInteger(QStringLiteral("ID")), rows.asString(QStringLiteral("C_NAME")),
                      rows.asInteger(QStringLiteral("C_KIND")),
                      rows.asString(QStringLiteral("C_DURATION")),
                      rows.asString(QStringLiteral("C_URL"))};
    return items;
}

QList<TContentLibrary::Item> TContentLibrary::GroupItems(int groupId)
{
    if (!MakerRecords::RequireContent(m_maker.data(), groupId).group)
        throw OrvixError(QStringLiteral("콘텐츠 %1 은(는) 묶음이 아닙니다.").arg(groupId));
    // Play order is the order in which the procedure returns its rows; nothing here sorts them.
    RowSet rows = m_maker.data().select(
        QStringLiteral("SELECT BASE_ID, C_NAME, C_URL FROM SELECT_CONTENTS_BY_GROUP(?)"),
        {groupId});
    QList<Item> items;
    // The query does not read kind and duration, so 0 and the empty text in these items mean "not
    // read".
    for (rows.first(); !rows.eof(); rows.next())
        items << Item{rows.asInteger(QStringLiteral("BASE_ID")),
                      rows.asString(QStringLiteral("C_NAME")),
                      0,
                      {},
                      rows.asString(QStringLiteral("C_URL"))};
    return items;
}

/*
 * Stores advertisement pictures in the database and assigns them to clinics' banners. Add checks
 * the time, the file and the clinics before it writes, then does all its writing through one
 * ListBlock. List joins the pictures with their assignments in memory, while Picture and Remove
 * work on one ID and throw when it is not there. Pictures live in ADVERTIZE_DATA and the places in
 * each clinic's banner in ADVERTIZE_ASSIGN.
 */
#include "core/admin/TAdvertLibrary.h"

#include "core/OrvixError.h"
#include "core/admin/ListBlock.h"
#include "core/admin/MakerConnection.h"
#include "core/admin/MakerRecords.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {

constexpr int kNameLength = 100;    // ADVERTIZE_DATA.A_NAME
constexpr int kFileNameLength = 50; // ADVERTIZE_DATA.FILE_NAME
// The banner fetches each picture whole: a bound keeps a mistaken file off every display.
constexpr qint64 kMaxBytes = 20 * 1024 * 1024;

QByteArray PictureBytes(const QString &filePath)
{
    // The size is checked before the file is read, so an oversized one is never loaded. Exactly 20
    // MB still passes. The format comes from the content, so the file's extension plays no part.
    QFile file(filePath);
    if (!QFileInfo(filePath).isFile() || !file.open(QIODevice::ReadOnly))
        throw OrvixError(QStringLiteral("그림 파일을 읽을 수 없습니다: %1").arg(filePath));
    if (file.size() > kMaxBytes)
        throw OrvixError(QStringLiteral("그림 파일이 너무 큽니다: %1 (%2MB까지)")
                             .arg(filePath)
                             .arg(kMaxBytes / (1024 * 1024)));
    QByteArray bytes = file.readAll();
    if (TAdvertLibrary::PictureFormat(bytes).isEmpty())
        throw OrvixError(QStringLiteral("그림 파일이 아닙니다 (JPEG, PNG, BMP, GIF만 됩니다): %1")
                             .arg(filePath));
    return bytes;
}

} // namespace

QString TAdvertLibrary::PictureFormat(const QByteArray &bytes)
{
    // "BM" is only two bytes and could start an ordinary text, which is why BMP alone must also
    // have room for its header.
    static const QList<std::pair<QByteArray, QString>> signatures = {
        {QByteArray("\xFF\xD8\xFF", 3), QStringLiteral("JPEG")},
        {QByteArray("\x89PNG\r\n\x1A\n", 8), QStringLiteral("PNG")},
        {QByteArray("GIF87a"), QStringLiteral("GIF")},
        {QByteArray("GIF89a"), QStringLiteral("GIF")},
        {QByteArray("BM"), QStringLiteral("BMP")},
    };
    // A bitmap's header alone is 54 bytes; the others' signatures are their first bytes.
    for (const auto &[signature, format] : signatures)
        if (bytes.startsWith(signature) && (format != QLatin1String("BMP") || bytes.size() >= 54))
            return format;
    return {};
}

int TAdvertLibrary::Add(const QString &filePath, int seconds, const QList<int> &clinics)
{
    if (seconds < 1 || seconds > kMaxSeconds)
        throw OrvixError(QStringLiteral("광고 시간은 1초에서 %1초까지입니다 (%2).")
                             .arg(kMaxSeconds)
                             .arg(seconds));
    const QByteArray bytes = PictureBytes(filePath);
    TUniConnection &data = m_maker.data();
    MakerRecords::RequireClinics(data, clinics);
    const QFileInfo info(filePath);
    ListBlock block;
    block.input(QStringLiteral("NAME"), QStringLiteral("VARCHAR(100)"),
                info.completeBaseName().left(kNameLength));
    // Cutting from the left keeps the end of a long name, and with it the extension. The display
    // name above is cut from the right instead.
    block.input(QStringLiteral("FILE_NAME"), QStringLiteral("VARCHAR(50)"),
                info.fileName().right(kFileNameLength));
    block.input(QStringLiteral("SECONDS"), QStringLiteral("INTEGER"), seconds);
    block.input(QStringLiteral("IMAGE"), QStringLiteral("BLOB SUB_TYPE BINARY"), bytes);
    // One reference per clinic for the IN list below. It is empty when no clinic is named, and
    // that case picks both A_SHARED and the missing WHERE.
    const QStringList named = block.integers(QStringLiteral("C"), clinics);
    block.variable(QStringLiteral("ADVERT_ID INTEGER"));
    // The picture is the maker's (no owner); the procedure gives it no banner then, and its
    // new ID is the newest row this transaction wrote.
    block.statement(QStringLiteral(
        "EXECUTE PROCEDURE ADVERTIZE_DATA_INS (NULL, :NAME, :SECONDS, 0, 1, :IMAGE);"));
    // ADVERT_ID has to be set before the two statements that follow, since both use it.
    block.statement(QStringLiteral("SELECT MAX(ID) FROM ADVERTIZE_DATA WHERE RDB$RECORD_VERSION "
                                   "= CURRENT_TRANSACTION INTO :ADVERT_ID;"));
    // A_SHARED is 1 only for a picture meant for every clinic. The insert below reaches just the
    // clinics that exist now, so this flag is what marks the picture as theirs too when they come
    // later.
    block.statement(QStringLiteral("UPDATE ADVERTIZE_DATA SET FILE_NAME = :FILE_NAME, A_SHARED = "
                                   "%1 WHERE ID = :ADVERT_ID;")
                        .arg(named.isEmpty() ? 1 : 0));
    // Each clinic's new place is one past its own highest: 4 becomes 5, and an empty banner starts
    // at 1. Selecting from MEMBER with IN gives a clinic named twice only one row.
    block.statement(QStringLiteral("INSERT INTO ADVERTIZE_ASSIGN (MEMBER_ID, ADVER_ID, IDX) "
                                   "SELECT M.ID, :ADVERT_ID, COALESCE((SELECT MAX(A.IDX) FROM "
                                   "ADVERTIZE_ASSIGN A WHERE A.MEMBER_ID = M.ID), 0) + 1 "
                                   "FROM MEMBER M") +
                    (named.isEmpty()
                         ? QStringLiteral(";")
                         : QStringLiteral(" WHERE M.ID IN (%1);").arg(ListBlock::Refs(named))));
    block.keep(QStringLiteral("ADVERT_ID"));
    return block.Run(data).first();
}

QList<TAdvertLibrary::Advert> TAdvertLibrary::List()
{
    TUniConnection &data = m_maker.data();
    RowSet assigned = data.select(QStringLiteral(
        "SELECT ADVER_ID, MEMBER_ID FROM ADVERTIZE_ASSIGN ORDER BY ADVER_ID, MEMBER_ID"));
    // Collects the clinics by picture first, so the second query needs no join and gives one row
    // per picture.
    QHash<int, QList<int>> clinics;
    for (assigned.first(); !assigned.eof(); assigned.next()) {
        QList<int> &of = clinics[assigned.asInteger(QStringLiteral("ADVER_ID"))];
        const int clinic = assigned.asInteger(QStringLiteral("MEMBER_ID"));
        // A clinic may hold the same picture in more than one row; it is listed once.
        if (!of.contains(clinic))
            of << clinic;
    }
    // IMAGE_DATA is left out on purpose of size: the list carries no picture bytes, which Picture
    // fetches one at a time. A picture with no assignment gets an empty clinic list.
    RowSet rows = data.select(QStringLiteral(
        "SELECT ID, A_DURATION, A_ONOFF, A_SHARED, A_NAME FROM ADVERTIZE_DATA ORDER BY ID"));
    QList<Advert> adverts;
    for (rows.first(); !rows.eof(); rows.next()) {
        const int id = rows.asInteger(QStringLiteral("ID"));
        adverts << Advert{id,
                          rows.asInteger(QStringLiteral("A_DURATION")),
                          rows.asInteger(QStringLiteral("A_ONOFF")) != 0,
                          rows.asInteger(QStringLiteral("A_SHARED")) == 1,
                          clinics.value(id),
                          rows.asString(QStringLiteral("A_NAME"))};
    }
    return adverts;
}

void TAdvertLibrary::Remove(int advertId)
{
    TUniConnection &data = m_maker.data();
    // Looked up first so that an unknown ID is reported as an error instead of passing as a
    // removal.
    if (data.select(QStringLiteral("SELECT FILE_NAME FROM ADVERTIZE_LIST_SEL_FILENAME(?)"),
                    {advertId})
            .isEmpty())
        throw OrvixError(QStringLiteral("광고 %1 이(가) 없습니다.").arg(advertId));
    data.exec(QStringLiteral("EXECUTE PROCEDURE ADVERTIZE_DATA_DEL(?)"), {advertId});
}

QByteArray TAdvertLibrary::Picture(int advertId)
{
    RowSet rows = m_maker.data().select(
        QStringLiteral("SELECT IMAGE_DATA FROM ADVERTIZE_DATA WHERE ID = ?"), {advertId});
    // Tells a missing picture apart from one whose stored data is empty.
    if (rows.isEmpty())
        throw OrvixError(QStringLiteral("광고 %1 이(가) 없습니다.").arg(advertId));
    return rows.asBlob(QStringLiteral("IMAGE_DATA"));
}

#include "core/db/TWaitingListQuery.h"

#include "core/OrvixError.h"
#include "core/db/TUniConnection.h"

namespace {

const char *const kFields[] = {"ID", "P_NAME", "CALL_BTN", "DEL_BTN", "MEMBER_ID"};

const QString kNoKeyRename =
    QStringLiteral("이 줄이 서버에 저장된 것을 아직 확인하지 못해 이름을 바꾸지 못했습니다.\n"
                   "명단을 다시 읽었습니다. 이름을 다시 입력하십시오.");
const QString kNoKeyDelete =
    QStringLiteral("이 줄이 서버에 저장된 것을 아직 확인하지 못해 지우지 못했습니다.\n"
                   "명단을 다시 읽었습니다. 다시 지우십시오.");

QString lines(std::initializer_list<QString> parts)
{
    return QStringList(parts).join('\n');
}

} // namespace

TWaitingListQuery::TWaitingListQuery(TUniConnection *connection, const QString &table,
                                     QObject *parent)
    : QAbstractTableModel(parent), m_connection(connection), m_table(table.toUpper())
{
}

QString TWaitingListQuery::SelectSQL() const
{
    return lines({QStringLiteral("select id, p_name, call_btn, del_btn, member_id from %1 "
                                 "where member_id = :m_id")
                      .arg(m_table.toLower()),
                  QStringLiteral("order by id")});
}

QString TWaitingListQuery::InsertSQL() const
{
    return lines({QStringLiteral("INSERT INTO %1").arg(m_table),
                  QStringLiteral("  (ID, P_NAME, CALL_BTN, MEMBER_ID, DEL_BTN)"),
                  QStringLiteral("VALUES"),
                  QStringLiteral("  (:ID, :P_NAME, :CALL_BTN, :MEMBER_ID, :DEL_BTN)")});
}

QString TWaitingListQuery::UpdateSQL() const
{
    return lines({QStringLiteral("UPDATE %1").arg(m_table), QStringLiteral("SET"),
                  QStringLiteral("  ID = :ID, P_NAME = :P_NAME, CALL_BTN = :CALL_BTN, "
                                 "MEMBER_ID = :MEMBER_ID, DEL_BTN = :DEL_BTN"),
                  QStringLiteral("WHERE"), QStringLiteral("  ID = :Old_ID")});
}

QString TWaitingListQuery::DeleteSQL() const
{
    return lines({QStringLiteral("DELETE FROM %1").arg(m_table), QStringLiteral("WHERE"),
                  QStringLiteral("  ID = :Old_ID")});
}

QString TWaitingListQuery::RefreshSQL() const
{
    return lines({QStringLiteral("SELECT * FROM %1").arg(m_table), QStringLiteral("WHERE "),
                  QStringLiteral("  ID = :ID ")});
}

QString TWaitingListQuery::LockSQL() const
{
    return lines({QStringLiteral("SELECT NULL FROM %1").arg(m_table), QStringLiteral("WHERE"),
                  QStringLiteral("ID = :Old_ID"), QStringLiteral("FOR UPDATE WITH LOCK")});
}

QString TWaitingListQuery::RecCountSQL() const
{
    return lines({QStringLiteral("SELECT COUNT(*) FROM ("),
                  QStringLiteral("SELECT 1 AS C  FROM %1").arg(m_table), QString(),
                  QStringLiteral(") q")});
}

int TWaitingListQuery::columnOf(const QString &field)
{
    for (int c = 0; c < ColumnCount; ++c) {
        if (field.compare(QLatin1String(kFields[c]), Qt::CaseInsensitive) == 0)
            return c;
    }
    throw OrvixError(QStringLiteral("Field '%1' not found").arg(field));
}

QVariantMap TWaitingListQuery::binds(const Row &row) const
{
    QVariantMap b;
    for (int c = 0; c < ColumnCount; ++c)
        b.insert(QLatin1String(kFields[c]), row.value(c));
    b.insert(QStringLiteral("Old_ID"), m_oldId);
    return b;
}

void TWaitingListQuery::readAll()
{
    if (!m_connection)
        throw OrvixError(QStringLiteral("%1: no connection").arg(m_table));
    const RowSet fresh =
        m_connection->select(SelectSQL(), QVariantMap{{QStringLiteral("m_id"), m_mId}});
    beginResetModel();
    m_rows = fresh.rows();
    m_state = State::Browse;
    m_modified = false;
    m_current = m_rows.isEmpty() ? -1 : qBound(0, m_current, int(m_rows.size()) - 1);
    endResetModel();
    emit currentRowChanged(m_current);
}

void TWaitingListQuery::Open()
{
    if (!Active()) {
        m_current = 0;
        readAll();
    }
}

void TWaitingListQuery::Refresh()
{
    readAll();
}

void TWaitingListQuery::Close()
{
    beginResetModel();
    m_rows.clear();
    m_state = State::Inactive;
    m_current = -1;
    endResetModel();
}

void TWaitingListQuery::setCurrent(int row)
{
    if (row == m_current)
        return;
    m_current = row;
    emit currentRowChanged(row);
}

void TWaitingListQuery::setCurrentRow(int row)
{
    if (row == m_current || row < 0 || row >= RecordCount())
        return;
    if (m_state == State::Insert && !m_modified) {
        const bool pendingBefore = row > m_current;
        dropPendingInsert();
        if (pendingBefore)
            --row;
    } else if (m_state == State::Insert || m_state == State::Edit) {
        Post();
    }
    setCurrent(qBound(-1, row, RecordCount() - 1));
}

QVariant TWaitingListQuery::FieldValue(int row, int column) const
{
    return m_rows.value(row).value(column);
}

QVariant TWaitingListQuery::FieldValue(const QString &field) const
{
    return FieldValue(m_current, columnOf(field));
}

void TWaitingListQuery::SetFieldValue(const QString &field, const QVariant &value)
{
    const int column = columnOf(field);
    if (m_current < 0)
        throw OrvixError(QStringLiteral("%1: no current record").arg(m_table));
    if (m_state == State::Browse) {
        m_state = State::Edit;
        m_oldId = m_rows[m_current][ColId];
        m_beforeEdit = m_rows[m_current];
        m_modified = false;
    }
    m_rows[m_current][column] = value;
    if (!m_inNewRecord)
        m_modified = true;
    emit dataChanged(index(m_current, column), index(m_current, column));
}

void TWaitingListQuery::Append()
{
    if (!Active())
        throw OrvixError(QStringLiteral("%1: dataset is closed").arg(m_table));
    if (m_state == State::Insert && !m_modified)
        return; // the empty new row is already there
    if (m_state != State::Browse)
        Post();
    const int row = RecordCount();
    beginInsertRows({}, row, row);
    m_rows.append(Row(ColumnCount));
    endInsertRows();
    m_state = State::Insert;
    m_oldId = QVariant();
    m_modified = false;
    setCurrent(row);
    m_inNewRecord = true;
    emit NewRecord();
    m_inNewRecord = false;
}

void TWaitingListQuery::Post()
{
    if (m_state != State::Insert && m_state != State::Edit)
        return;
    if (!m_connection)
        throw OrvixError(QStringLiteral("%1: no connection").arg(m_table));
    const Row row = m_rows[m_current];
    if (m_state == State::Insert) {
        Row sent = row;
        sent[ColId] = QVariant(); // the server fills it in
        m_connection->exec(InsertSQL(), binds(sent));
    } else {
        if (m_oldId.isNull())
            refuseWithoutKey(kNoKeyRename);
        m_connection->exec(UpdateSQL(), binds(row));
        refreshRow(m_current);
    }
    m_state = State::Browse;
    m_modified = false;
    emit AfterPost();
}

void TWaitingListQuery::refreshRow(int row)
{
    const RowSet fresh =
        m_connection->select(RefreshSQL(), QVariantMap{{QStringLiteral("ID"), m_rows[row][ColId]}});
    if (fresh.isEmpty())
        return;
    for (int c = 0; c < ColumnCount; ++c) {
        const int from = fresh.columnIndex(QLatin1String(kFields[c]));
        if (from >= 0)
            m_rows[row][c] = fresh.rows().first().value(from);
    }
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void TWaitingListQuery::refuseWithoutKey(const QString &message)
{
    // A statement "WHERE ID = NULL" would touch no row and say nothing: the row's key comes
    // from the server's list, which is read again instead.
    Cancel();
    readAll();
    throw OrvixError(message);
}

void TWaitingListQuery::dropPendingInsert()
{
    const int row = m_current;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    m_state = State::Browse;
    m_modified = false;
    m_current = -1;
    setCurrent(m_rows.isEmpty() ? -1 : qMin(row, RecordCount() - 1));
}

void TWaitingListQuery::Cancel()
{
    if (m_state == State::Insert) {
        dropPendingInsert();
    } else if (m_state == State::Edit) {
        m_rows[m_current] = m_beforeEdit;
        m_state = State::Browse;
        m_modified = false;
        emit dataChanged(index(m_current, 0), index(m_current, ColumnCount - 1));
    }
}

void TWaitingListQuery::Delete()
{
    if (m_current < 0)
        return;
    if (m_state == State::Insert) {
        dropPendingInsert();
        return;
    }
    if (m_state == State::Edit)
        Cancel();
    m_oldId = m_rows[m_current][ColId];
    if (m_oldId.isNull())
        refuseWithoutKey(kNoKeyDelete);
    m_connection->exec(DeleteSQL(), QVariantMap{{QStringLiteral("Old_ID"), m_oldId}});
    const int row = m_current;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    m_current = -1;
    setCurrent(m_rows.isEmpty() ? -1 : qMin(row, RecordCount() - 1));
}

int TWaitingListQuery::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : RecordCount();
}

int TWaitingListQuery::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TWaitingListQuery::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return FieldValue(index.row(), index.column());
}

bool TWaitingListQuery::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.column() != ColPName)
        return false;
    // Immediate post: the edited cell is stored as soon as its editing ends.
    bool stored = false;
    EmitFaults(this, [&] {
        setCurrentRow(index.row());
        if (FieldValue(index.row(), ColPName) == value && m_state == State::Browse)
            return;
        if (m_state == State::Insert && !m_modified && value.toString().isEmpty())
            return; // nothing typed: the new row stays a blank that will be dropped
        SetFieldValue(QStringLiteral("P_NAME"), value);
        Post();
        stored = true;
    });
    return stored;
}

Qt::ItemFlags TWaitingListQuery::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == ColPName)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TWaitingListQuery::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < ColumnCount)
        return QString::fromLatin1(kFields[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

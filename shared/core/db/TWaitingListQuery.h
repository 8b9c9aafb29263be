#pragma once
// The editable waiting-list dataset over table RESERVE1 or RESERVE2 of one clinic. It
// turns appends, edits and deletes into its fixed statements, each committed at once,
// and shows the rows to a grid as a table model (ID, P_NAME, CALL_BTN, DEL_BTN, MEMBER_ID).
#include <QAbstractTableModel>
#include <QPointer>
#include <QVariant>

class TUniConnection;

class TWaitingListQuery : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        ColId,
        ColPName,
        ColCallBtn,
        ColDelBtn,
        ColMemberId,
        ColumnCount
    };
    enum class State
    {
        Inactive,
        Browse,
        Insert,
        Edit
    };

    // table: "RESERVE1" or "RESERVE2".
    TWaitingListQuery(TUniConnection *connection, const QString &table, QObject *parent = nullptr);

    const QString &table() const { return m_table; }

    // The statements, line by line as stored.
    QString SelectSQL() const;
    QString InsertSQL() const;
    QString UpdateSQL() const;
    QString DeleteSQL() const;
    QString RefreshSQL() const;
    QString LockSQL() const;
    QString RecCountSQL() const;

    void setMemberIdParam(int mId) { m_mId = mId; } // parameter m_id
    int memberIdParam() const { return m_mId; }

    bool Active() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    void Open();    // runs the select when closed
    void Refresh(); // runs the whole select again; a pending new row is dropped
    void Close();

    int RecordCount() const { return int(m_rows.size()); }
    int currentRow() const { return m_current; } // -1 without rows
    // Moving away from a pending row posts it, or drops it when nothing was typed.
    void setCurrentRow(int row);

    QVariant FieldValue(const QString &field) const; // current row, case-insensitive name
    QVariant FieldValue(int row, int column) const;
    void SetFieldValue(const QString &field, const QVariant &value); // starts an edit

    void Append(); // a new empty row at the end; NewRecord fills its defaults
    // Stores the pending row; throws OrvixError and stays pending on failure. A changed row
    // whose key the list has not read yet is not sent: the list is read again instead, the
    // change dropped and OrvixError thrown.
    void Post();
    void Cancel();
    // The current row, at once; without a key read the list is read again and OrvixError
    // thrown instead.
    void Delete();

    // Table model.
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    void NewRecord(); // set the defaults of the new row with SetFieldValue
    void AfterPost(); // a row was stored
    void currentRowChanged(int row);
    // A fault this object caught in a handler of its own; the program tells a person of it
    // (a box at the desk, the log on an unattended screen).
    void errorOccurred(const QString &text);

private:
    using Row = QList<QVariant>;
    static int columnOf(const QString &field);
    QVariantMap binds(const Row &row) const;
    void readAll();
    void refreshRow(int row);
    void setCurrent(int row);
    void dropPendingInsert();
    [[noreturn]] void refuseWithoutKey(const QString &message);

    QPointer<TUniConnection> m_connection;
    QString m_table;
    int m_mId = 0;
    QList<Row> m_rows;
    State m_state = State::Inactive;
    int m_current = -1;
    QVariant m_oldId;        // key of the row being edited, as read
    Row m_beforeEdit;        // its values before the edit, for Cancel
    bool m_modified = false; // the pending row holds more than its defaults
    bool m_inNewRecord = false;
};

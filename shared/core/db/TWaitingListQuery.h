#pragma once
// The editable waiting-list dataset over table RESERVE1 or RESERVE2 of one clinic. It
// turns appends, edits and deletes into its fixed statements, each committed at once,
// and shows the rows to a grid as a table model (ID, P_NAME, CALL_BTN, DEL_BTN, MEMBER_ID).
//
// Nothing here waits for the server: reads and changes are asked of the connection's
// database thread and their answers applied as they come. A name entered is shown at once,
// marked as waiting to be sent until the server has stored it; while the link is down it is
// kept and sent once the connection is back. A name whose statement was on its way when the
// link went may have been stored: after the reconnect the list is read first, and a row of
// that name that the list did not hold before the name was sent counts as it.
#include <QAbstractTableModel>
#include <QPointer>
#include <QVariant>

#include <functional>

class TUniConnection;
struct DbFault;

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
    // True on a name not yet stored (the grid greys it); its name cell reads "… (전송 대기)".
    static constexpr int WaitingRole = Qt::UserRole + 1;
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
    // Without waiting: the rows replace the list's when they come, then `then` runs. Names
    // not yet stored and a row being typed stay, after the server's rows.
    void Open(std::function<void()> then = {}); // runs the select when closed
    void Refresh(std::function<void()> then = {});
    void Close();
    // A name entered here that the server has not stored yet.
    bool Waiting(int row) const;
    int WaitingCount() const { return int(m_outbox.size()); }

    int RecordCount() const { return int(m_rows.size()); }
    int currentRow() const { return m_current; } // -1 without rows
    // Moving away from a pending row posts it, or drops it when nothing was typed.
    void setCurrentRow(int row);

    QVariant FieldValue(const QString &field) const; // current row, case-insensitive name
    QVariant FieldValue(int row, int column) const;
    void SetFieldValue(const QString &field, const QVariant &value); // starts an edit

    void Append(); // a new empty row at the end; NewRecord fills its defaults
    // Stores the pending row without waiting: a new name is sent in its turn (kept while the
    // link is down), a rename goes out at once; a refusal is emitted as errorOccurred and
    // the list read again. A changed row whose key the list has not read yet is not sent:
    // the list is read again instead, the change dropped and OrvixError thrown (a name not
    // yet sent takes the new text instead).
    void Post();
    void Cancel();
    // The current row, at once (the statement without waiting; a refusal is emitted and the
    // list read again); without a key read the list is read again and OrvixError thrown
    // instead. A name not yet sent is just dropped.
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
    // A change the server refused is pending again on this row, with the text it was given,
    // for the operator to put right or cancel.
    void PostRefused(int row);
    // A fault this object caught in a handler of its own; the program tells a person of it
    // (a box at the desk, the log on an unattended screen).
    void errorOccurred(const QString &text);

private:
    using Row = QList<QVariant>;
    // A new name on its way to the server, in the order entered.
    struct Outgoing
    {
        quint64 tag = 0; // the list's row carries it until the server's row replaces it
        Row row;
        bool sending = false;
        bool maybeStored = false; // its statement went with the link: look before resending
        QVariant highestId;       // the list's highest key when it was sent
    };
    static int columnOf(const QString &field);
    static quint64 tagOf(const Row &row);
    QVariantMap binds(const Row &row) const;
    void readAll(std::function<void()> then);
    void applyRows(QList<Row> fresh);
    void refreshRow(const QVariant &id);
    void postInsert(const Row &row);
    void postUpdate(const Row &row);
    void sendWaiting();
    void sent(quint64 tag);
    void notSent(quint64 tag, const DbFault &fault);
    void resendAfterReconnect();
    void claimStored(const QList<Row> &fresh);
    Outgoing *outgoing(quint64 tag);
    int rowOfTag(quint64 tag) const;
    QVariant highestId() const;
    void removeRowAt(int row);
    bool takeBackRefused(int row, State state);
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
    QList<Outgoing> m_outbox;
    quint64 m_lastTag = 0;
    bool m_resending = false;
};

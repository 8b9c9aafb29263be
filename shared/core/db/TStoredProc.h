#pragma once
// One stored procedure of the server, named like it. Reading is: set the inputs, open
// when closed, re-read; executing runs it once. Its rows stay in memory with a cursor.
#include "core/db/ProcedureDef.h"
#include "core/db/TRowSource.h"

#include <QPointer>

class TUniConnection;

class TStoredProc : public TRowSource
{
    Q_OBJECT
public:
    TStoredProc(ProcedureDef def, TUniConnection *connection, QObject *parent = nullptr);

    const ProcedureDef &definition() const { return m_def; }
    QString StoredProcName() const { return m_def.name; }

    // Inputs are found without regard to case. A number given to a text input travels as
    // its decimal text; a null QVariant sends NULL. Throws OrvixError for an unknown name.
    void setParam(const QString &name, const QVariant &value) override;
    QVariant param(const QString &name) const;
    void clearParams();

    bool Active() const { return m_active; }
    void Open() override;    // reads the rows when closed
    void Refresh() override; // reads the rows again with the current inputs
    void Close();
    void ExecProc() override; // runs the procedure once; nothing is read back
    void RefreshAsync(QObject *context, Done done = {}, Failed failed = {}) override;
    void ExecAsync(QObject *context = nullptr, Done done = {}, Failed failed = {}) override;
    bool Unreachable() const override;

    // The statement sent to the server, for tests and traces.
    QString statementText() const;

private:
    int inputIndex(const QString &name) const;
    QVariantList boundInputs() const;
    void requireConnection() const;

    ProcedureDef m_def;
    QPointer<TUniConnection> m_connection;
    QVariantList m_values;
    bool m_active = false;
};

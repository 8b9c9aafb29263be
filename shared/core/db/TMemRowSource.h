#pragma once
// A row source over rows in memory: each read asks the reader for the rows that fit the
// current inputs, each execution the executor (which may refuse the inputs by throwing).
// It can be told to fail, or to be out of reach like a lost server, and it keeps the inputs
// of every execution that went through, in order.
#include "core/db/TRowSource.h"

#include <QList>
#include <QVariantMap>
#include <functional>

class TMemRowSource : public TRowSource
{
    Q_OBJECT
public:
    // Inputs by upper-case name.
    using Reader = std::function<QList<QVariantList>(const QVariantMap &inputs)>;
    using Executor = std::function<void(const QVariantMap &inputs)>;

    explicit TMemRowSource(const QStringList &columns, Reader reader = {},
                           QObject *parent = nullptr);

    void setParam(const QString &name, const QVariant &value) override;
    void Open() override;
    void Refresh() override;
    void ExecProc() override;

    const QVariantMap &inputs() const { return m_inputs; }
    // Rows returned by every read from now on (no reader needed).
    void setFixedRows(const QList<QVariantList> &rows);
    void setExecutor(Executor executor) { m_executor = std::move(executor); }
    // Non-empty: every read and execution throws OrvixError with this text.
    void setFailure(const QString &message) { m_failure = message; }
    // While true every read and execution fails as the client library does without a
    // server; Unreachable() is what a connection check would tell.
    void setUnreachable(bool unreachable) { m_unreachable = unreachable; }
    bool Unreachable() const override { return m_unreachable; }

    int readCount() const { return m_reads; }
    const QList<QVariantMap> &executions() const { return m_executions; }

private:
    void failIfAsked() const;

    Reader m_reader;
    Executor m_executor;
    bool m_unreachable = false;
    QVariantMap m_inputs;
    QString m_failure;
    bool m_active = false;
    int m_reads = 0;
    QList<QVariantMap> m_executions;
};

#pragma once
// What the widget-free logic reads and writes through: a data set that can be given inputs,
// opened, re-read and executed. A stored procedure on the server is one (TStoredProc); rows
// kept in memory are another (TMemRowSource), so that the logic runs without a server.
#include "core/db/DbFault.h"
#include "core/db/TDataSet.h"

#include <QVariant>

#include <functional>

class TRowSource : public TDataSet
{
    Q_OBJECT
public:
    using TDataSet::TDataSet;

    // Inputs are found without regard to case; a null QVariant stands for NULL.
    virtual void setParam(const QString &name, const QVariant &value) = 0;
    virtual void Open() = 0;     // reads the rows when closed
    virtual void Refresh() = 0;  // reads the rows again with the current inputs
    virtual void ExecProc() = 0; // runs once; nothing is read back

    // The same without waiting, for a window thread: done runs once the rows are in (after
    // refreshed()) or the procedure ran, failed with the fault otherwise; neither once
    // context (when given) is gone. The inputs are taken as they are now. Rows in memory
    // answer at once; a stored procedure answers from its connection's database thread, in
    // the order asked.
    using Done = std::function<void()>;
    using Failed = std::function<void(const DbFault &fault)>;
    virtual void RefreshAsync(QObject *context, Done done = {}, Failed failed = {});
    virtual void ExecAsync(QObject *context = nullptr, Done done = {}, Failed failed = {});
    // True when a failure now would be the server out of reach rather than a refusal.
    virtual bool Unreachable() const { return false; }
};

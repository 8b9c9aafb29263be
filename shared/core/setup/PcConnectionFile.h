#pragma once
// The PC's connection file (ConnectionSettings::defaultFile(), or another for tests): the
// setup program leaves the clinic's login in it, readable by its owner only.
#include "core/setup/SetupServer.h"

class PcConnectionFile : public ConnectionFileStore
{
public:
    explicit PcConnectionFile(QString file = ConnectionSettings::defaultFile());

    std::optional<QByteArray> Read() override;
    void Write(const ConnectionSettings &settings) override;
    void Restore(const std::optional<QByteArray> &previous) override;

private:
    OrvixError Failed(const QString &why) const;

    QString m_file;
};

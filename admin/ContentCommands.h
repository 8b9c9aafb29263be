#pragma once
// The maker's console's commands for what the clinics' screens show: the content library and
// groups, the playlists and timed items, the adverts, and the reports. Their work is the core
// library's (core/admin/); these read the arguments and print one line per result. Wrong
// arguments throw CommandArguments::Wrong; a refusal throws OrvixError, with nothing written.
#include "core/admin/MakerConnection.h"

#include <QString>
#include <QStringList>

namespace ContentCommands {

// Runs work on a Logic over the maker's connection, once the arguments are sound.
template <typename Logic, typename Work> QStringList WithMaker(Work work)
{
    MakerConnection maker(ConnectionSettings::load());
    Logic logic(maker);
    return work(logic);
}

// Whether area is one of these commands' (content, group, playlist, schedule, advert, report).
bool Serves(const QString &area);
QStringList Run(const QString &area, const QString &command, const QStringList &args);
// Their lines of the console's usage.
QString Usage();

// Each area's commands, in the files named after them.
QStringList Content(const QString &command, const QStringList &args);
QStringList Group(const QString &command, const QStringList &args);
QStringList Playlist(const QString &command, const QStringList &args);
QStringList Schedule(const QString &command, const QStringList &args);
QStringList Advert(const QString &command, const QStringList &args);
QStringList Report(const QString &command, const QStringList &args);

} // namespace ContentCommands

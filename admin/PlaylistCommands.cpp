// playlist set|show|copy, schedule add|list|remove.
#include "CommandArguments.h"
#include "ContentCommands.h"
#include "core/admin/ContentAddress.h"
#include "core/admin/TPlaylistAssignment.h"
#include "core/admin/TScheduleBook.h"

namespace ContentCommands {

namespace {

using CommandArguments::Parsed;
using CommandArguments::Wrong;

// One tab-separated line: screen, position, content ID, kind, name. A group shows 그룹 in place of a
// kind, so its kind field is not consulted.
QString EntryLine(const TPlaylistAssignment::Entry &e)
{
    return QStringList{TPlaylistAssignment::ScreenText(e.screen), QString::number(e.position),
                       QString::number(e.contentId),
                       e.group ? QStringLiteral("그룹") : ContentAddress::KindText(e.kind), e.name}
        .join(QLatin1Char('\t'));
}

// Sets the list of one screen of one clinic: "set 12 --tv 5 7 5" gives member 12 the TV items 5, 7
// and 5, in that order, and prints items=3.
QStringList PlaylistSet(const QStringList &args)
{
    const Parsed parsed(args, {{"tv", true}, {"chair", true}});
    const bool tv = parsed.has(QStringLiteral("tv"));
    // The two has() results are equal when both options are given or neither is, so this demands
    // exactly one of them.
    if (parsed.words().size() != 1 || tv == parsed.has(QStringLiteral("chair")))
        throw Wrong();
    const int member = CommandArguments::Id(parsed.words().first());
    // The list cannot be empty here, because Parsed refuses an option of several values that has
    // none.
    const QList<int> ids =
        CommandArguments::Ids(parsed.values(tv ? QStringLiteral("tv") : QStringLiteral("chair")));
    const TPlaylistAssignment::Screen screen =
        tv ? TPlaylistAssignment::Tv : TPlaylistAssignment::Chair;
    return WithMaker<TPlaylistAssignment>([&](TPlaylistAssignment &lists) {
        lists.Set(member, screen, ids);
        return QStringList{QStringLiteral("member_id=%1 %2 items=%3")
                               .arg(member)
                               .arg(TPlaylistAssignment::ScreenText(screen))
                               .arg(ids.size())};
    });
}

} // namespace

QStringList Playlist(const QString &command, const QStringList &args)
{
    if (command == QLatin1String("set"))
        return PlaylistSet(args);
    if (command == QLatin1String("show") && args.size() == 1) {
        // Checked before WithMaker, so a bad number costs no connection.
        const int member = CommandArguments::Id(args.first());
        return WithMaker<TPlaylistAssignment>([member](TPlaylistAssignment &lists) {
            QStringList lines;
            for (const TPlaylistAssignment::Entry &e : lists.Show(member))
                lines << EntryLine(e);
            return lines;
        });
    }
    // Needs the source and at least one target.
    if (command == QLatin1String("copy") && args.size() >= 2) {
        const int from = CommandArguments::Id(args.first());
        const QList<int> to = CommandArguments::Ids(args.mid(1));
        return WithMaker<TPlaylistAssignment>([&](TPlaylistAssignment &lists) {
            // One Copy call takes the whole list of targets, and the lines are made after it has
            // returned. "copy 3 5 8" prints a line for 5 and a line for 8, both with
            // copied_from=3; if Copy throws, no line is printed.
            lists.Copy(from, to);
            QStringList lines;
            for (const int member : to)
                lines << QStringLiteral("member_id=%1 copied_from=%2").arg(member).arg(from);
            return lines;
        });
    }
    throw Wrong();
}

// The add command has its own argument form and is handled first; list and remove share the
// single-number form below.
QStringList Schedule(const QString &command, const QStringList &args)
{
    if (command == QLatin1String("add")) {
        const Parsed parsed(args, {{"days", false}});
        // Member, content and time, in that order; --days is the one option.
        if (parsed.words().size() != 3)
            throw Wrong();
        const int member = CommandArguments::Id(parsed.words().at(0));
        const int item = CommandArguments::Id(parsed.words().at(1));
        // A wrong time or day is told without the server.
        const QTime time = TScheduleBook::ParseTime(parsed.words().at(2));
        // Leaving out --days means every day, while --days without a value is refused by Parsed.
        const QList<int> days = parsed.has(QStringLiteral("days"))
                                    ? TScheduleBook::ParseDays(parsed.value(QStringLiteral("days")))
                                    : TScheduleBook::EveryDay();
        return WithMaker<TScheduleBook>([&](TScheduleBook &book) {
            // Add returns a list of IDs, and each is printed on its own line so that it can later
            // be given to remove.
            const QList<int> ids = book.Add(member, item, time, days);
            QStringList lines;
            for (const int id : ids)
                lines << QStringLiteral("schedule_id=%1").arg(id);
            return lines;
        });
    }
    if (args.size() != 1)
        throw Wrong();
    // The same number means different things: for list it is the clinic's member number, for
    // remove the ID of a timed item.
    const int id = CommandArguments::Id(args.first());
    if (command == QLatin1String("list"))
        return WithMaker<TScheduleBook>([id](TScheduleBook &book) {
            QStringList lines;
            // The day is printed as its number, and the time as hours and minutes without seconds.
            for (const TScheduleBook::Entry &e : book.List(id))
                lines << QStringList{QString::number(e.id), QString::number(e.day),
                                     e.time.toString(QStringLiteral("HH:mm")),
                                     QString::number(e.contentId), e.name}
                             .join(QLatin1Char('\t'));
            return lines;
        });
    if (command == QLatin1String("remove"))
        return WithMaker<TScheduleBook>([id](TScheduleBook &book) {
            book.Remove(id);
            return QStringList{QStringLiteral("schedule_id=%1 removed").arg(id)};
        });
    throw Wrong();
}

} // namespace ContentCommands

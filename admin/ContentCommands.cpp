/*
 * Routes a console command to its area's function through one table, and holds the content and
 * group areas itself. Run looks up the area, and the area's function tells its commands apart,
 * turns the arguments into numbers and texts, and only then calls WithMaker, which opens a
 * connection for that one command. What comes back is the lines to print. Bad arguments leave by
 * throwing Wrong, and an address that does not answer leaves as an OrvixError.
 */
#include "ContentCommands.h"

#include "AddressProbe.h"
#include "CommandArguments.h"
#include "core/OrvixError.h"
#include "core/admin/ContentAddress.h"
#include "core/admin/TContentLibrary.h"

#include <QHash>

#include <functional>

namespace ContentCommands {

namespace {

using CommandArguments::Parsed;
using CommandArguments::Wrong;

using Area = std::function<QStringList(const QString &, const QStringList &)>;

const QHash<QString, Area> &Areas()
{
    // Built at the first call and shared afterwards. An area added here is known to Serves and Run
    // at once, but its lines in Usage are written by hand.
    static const QHash<QString, Area> areas = {
        {"content", Content},   {"group", Group},   {"playlist", Playlist},
        {"schedule", Schedule}, {"advert", Advert}, {"report", Report},
    };
    return areas;
}

} // namespace

bool Serves(const QString &area)
{
    return Areas().contains(area);
}

QStringList Run(const QString &area, const QString &command, const QStringList &args)
{
    // Without this check an unknown area would yield an empty std::function, and calling that
    // throws std::bad_function_call instead of Wrong.
    if (!Serves(area))
        throw Wrong();
    return Areas().value(area)(command, args);
}

QString Usage()
{
    return QStringLiteral("  orvix_admin content add 이름 주소 [--seconds 초]\n"
                          "  orvix_admin content check 콘텐츠번호\n"
                          "  orvix_admin content list\n"
                          "  orvix_admin group add 이름 콘텐츠번호…\n"
                          "  orvix_admin group order 그룹번호 콘텐츠번호…\n"
                          "  orvix_admin playlist set 회원번호 --tv 번호… | --chair 번호…\n"
                          "  orvix_admin playlist show 회원번호\n"
                          "  orvix_admin playlist copy 원본회원번호 대상회원번호…\n"
                          "  orvix_admin schedule add 회원번호 콘텐츠번호 HH:MM [--days 1-7]\n"
                          "  orvix_admin schedule list 회원번호\n"
                          "  orvix_admin schedule remove 시간항목번호\n"
                          "  orvix_admin advert add 그림파일 --seconds 초 [--clinic 회원번호…]\n"
                          "  orvix_admin advert list\n"
                          "  orvix_admin advert remove 광고번호\n"
                          "  orvix_admin report plays 회원번호 --from YYYY-MM-DD --to YYYY-MM-DD\n"
                          "  orvix_admin report calls 회원번호 --from YYYY-MM-DD --to YYYY-MM-DD");
}

QStringList Content(const QString &command, const QStringList &args)
{
    if (command == QLatin1String("add")) {
        const Parsed parsed(args, {{"seconds", false}});
        // Exactly a name and an address, so a name with spaces must reach the program as one
        // argument.
        if (parsed.words().size() != 2)
            throw Wrong();
        // Stays empty when --seconds is not given, which AddItem can tell from a number.
        const std::optional<int> seconds = parsed.number(QStringLiteral("seconds"));
        return WithMaker<TContentLibrary>([&](TContentLibrary &library) {
            const int id = library.AddItem(parsed.words().at(0), parsed.words().at(1), seconds);
            return QStringList{QStringLiteral("content_id=%1").arg(id)};
        });
    }
    if (command == QLatin1String("check") && args.size() == 1) {
        const int id = CommandArguments::Id(args.first());
        return WithMaker<TContentLibrary>([id](TContentLibrary &library) {
            // The library gets the probe as a function, so the network test stays in AddressProbe.
            // An empty answer means the address responded.
            const QString problem =
                library.Check(id, [](const QUrl &url) { return AddressProbe::Ask(url); });
            // Thrown rather than printed, so a dead address ends the command as a failure and "ok"
            // is printed for a good one.
            if (!problem.isEmpty())
                throw OrvixError(problem);
            return QStringList{QStringLiteral("ok")};
        });
    }
    if (command == QLatin1String("list") && args.isEmpty())
        return WithMaker<TContentLibrary>([](TContentLibrary &library) {
            QStringList lines;
            for (const TContentLibrary::Item &item : library.Items())
                lines << QStringList{QString::number(item.id), ContentAddress::KindText(item.kind),
                                     item.duration.isEmpty() ? QStringLiteral("-") : item.duration,
                                     item.name, item.url}
                             .join(QLatin1Char('\t'));
            return lines;
        });
    throw Wrong();
}

QStringList Group(const QString &command, const QStringList &args)
{
    // The first argument is the group's name or number and the rest are its items, hence two at
    // least.
    if (args.size() < 2)
        throw Wrong();
    // Order and repeats are kept: 3 5 3 gives three items.
    const QList<int> items = CommandArguments::Ids(args.mid(1));
    if (command == QLatin1String("add"))
        return WithMaker<TContentLibrary>([&](TContentLibrary &library) {
            return QStringList{
                QStringLiteral("group_id=%1").arg(library.AddGroup(args.first(), items))};
        });
    if (command == QLatin1String("order")) {
        // Here the first argument must be a number above zero; for add it is free text.
        const int group = CommandArguments::Id(args.first());
        return WithMaker<TContentLibrary>([&](TContentLibrary &library) {
            library.OrderGroup(group, items);
            return QStringList{QStringLiteral("group_id=%1 ordered").arg(group)};
        });
    }
    throw Wrong();
}

} // namespace ContentCommands

// advert add|list|remove, report plays|calls.
#include "CommandArguments.h"
#include "ContentCommands.h"
#include "core/admin/TActivityReport.h"
#include "core/admin/TAdvertLibrary.h"

namespace ContentCommands {

namespace {

using CommandArguments::Parsed;
using CommandArguments::Wrong;

// Tells an advert for everyone (전체) from one that has no clinics (-); clinics 3 and 7 give "3,7".
QString ClinicsText(const TAdvertLibrary::Advert &advert)
{
    if (advert.shared)
        return QStringLiteral("전체");
    const QList<int> &clinics = advert.clinics;
    if (clinics.isEmpty())
        return QStringLiteral("-");
    QStringList ids;
    for (const int id : clinics)
        ids << QString::number(id);
    return ids.join(QLatin1Char(','));
}

QStringList AdvertAdd(const QStringList &args)
{
    // "a.png --seconds 10 --clinic 3 7" gives the word a.png, 10 seconds and clinics 3 and 7. A
    // file name written after the clinic numbers would be read as another clinic and refused by
    // Ids.
    const Parsed parsed(args, {{"seconds", false}, {"clinic", true}});
    if (parsed.words().size() != 1 || !parsed.has(QStringLiteral("seconds")))
        throw Wrong();
    // The has() check above makes this dereference valid; text that is no number throws Wrong
    // inside number().
    const int seconds = *parsed.number(QStringLiteral("seconds"));
    // Without --clinic this is an empty list, and Add gets it as such.
    const QList<int> clinics = CommandArguments::Ids(parsed.values(QStringLiteral("clinic")));
    return WithMaker<TAdvertLibrary>([&](TAdvertLibrary &adverts) {
        return QStringList{QStringLiteral("advert_id=%1")
                               .arg(adverts.Add(parsed.words().first(), seconds, clinics))};
    });
}

} // namespace

QStringList Advert(const QString &command, const QStringList &args)
{
    if (command == QLatin1String("add"))
        return AdvertAdd(args);
    if (command == QLatin1String("list") && args.isEmpty())
        return WithMaker<TAdvertLibrary>([](TAdvertLibrary &adverts) {
            // One line per advert with tabs between ID, seconds, on or off, clinics and name.
            QStringList lines;
            for (const TAdvertLibrary::Advert &a : adverts.List())
                lines << QStringList{QString::number(a.id), QString::number(a.seconds),
                                     a.on ? QStringLiteral("켜짐") : QStringLiteral("꺼짐"),
                                     ClinicsText(a), a.name}
                             .join(QLatin1Char('\t'));
            return lines;
        });
    if (command == QLatin1String("remove") && args.size() == 1) {
        const int id = CommandArguments::Id(args.first());
        return WithMaker<TAdvertLibrary>([id](TAdvertLibrary &adverts) {
            adverts.Remove(id);
            return QStringList{QStringLiteral("advert_id=%1 removed").arg(id)};
        });
    }
    throw Wrong();
}

QStringList Report(const QString &command, const QStringList &args)
{
    // Once the check below has passed, plays being false means calls.
    const bool plays = command == QLatin1String("plays");
    if (!plays && command != QLatin1String("calls"))
        throw Wrong();
    const Parsed parsed(args, {{"from", false}, {"to", false}});
    if (parsed.words().size() != 1)
        throw Wrong();
    const int member = CommandArguments::Id(parsed.words().first());
    // value() throws Wrong when --from or --to is missing, so both dates are required. They are
    // parsed before WithMaker opens the connection.
    const QDate first = TActivityReport::ParseDate(parsed.value(QStringLiteral("from")));
    const QDate last = TActivityReport::ParseDate(parsed.value(QStringLiteral("to")));
    // Capturing by reference works because WithMaker runs the work before it returns.
    return WithMaker<TActivityReport>([&](TActivityReport &report) {
        return plays ? report.Plays(member, first, last) : report.Calls(member, first, last);
    });
}

} // namespace ContentCommands

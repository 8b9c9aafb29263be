// The maker's console: one command, its results on standard output one line each, and the exit
// status (0 done; 1 refused or failed, with the reason in one line on standard error and
// nothing written; 2 wrong arguments, with the usage). It connects with the connection
// settings (ORVIX_DB_* variables or the settings file) as the maker, with the role
// ORVIX_ADMIN; another login is refused.
#include "CommandArguments.h"
#include "ContentCommands.h"
#include "core/OrvixError.h"
#include "core/admin/MakerConnection.h"
#include "core/admin/TClinicAccounts.h"
#include "core/admin/UpdatePublisher.h"
#include "core/log/Log.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <functional>

namespace {

// Covers the clinic, pc and publish areas; main adds the usage of ContentCommands below it. The
// command words must match those compared in Clinic, Pc and Publish.
const QString kUsage = QStringLiteral(
    "사용법:\n"
    "  orvix_admin clinic add 병원이름\n"
    "  orvix_admin clinic approve 회원번호\n"
    "  orvix_admin clinic suspend 회원번호\n"
    "  orvix_admin clinic list\n"
    "  orvix_admin pc list 회원번호\n"
    "  orvix_admin publish keygen 폴더\n"
    "  orvix_admin publish package --kind 1|2 --version A.B.C.D --secret-key 파일 패키지\n"
    "  orvix_admin publish list\n"
    "  orvix_admin publish again 업데이트번호");

void Print(FILE *stream, const QString &text)
{
    // The text is converted to the locale's encoding. The temporary byte array lives until the end
    // of this statement, so the pointer stays valid for fputs.
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
}

QString When(const QDateTime &time)
{
    // A time that was never set prints as "-", so its column is visibly filled.
    return time.isNull() ? QStringLiteral("-")
                         : time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString Tabbed(const QStringList &fields)
{
    return fields.join(QLatin1Char('\t'));
}

QStringList ClinicList(TClinicAccounts &accounts)
{
    QStringList lines;
    // The columns are number, state, login and name, with "-" for an empty login.
    for (const TClinicAccounts::Clinic &c : accounts.Clinics())
        lines << Tabbed({QString::number(c.memberId), TClinicAccounts::StateText(c.state),
                         c.login.isEmpty() ? QStringLiteral("-") : c.login, c.name});
    return lines;
}

QStringList PcList(TClinicAccounts &accounts, int memberId)
{
    QStringList lines;
    for (const TClinicAccounts::Pc &pc : accounts.Pcs(memberId))
        lines << Tabbed({QString::number(pc.id), TClinicAccounts::KindText(pc.kind), pc.name,
                         When(pc.registered), When(pc.lastLogin), When(pc.lastLogout)});
    return lines;
}

// Runs task on the maker's connection, once the arguments are sound.
QStringList AsMaker(const std::function<QStringList(TClinicAccounts &)> &task)
{
    // Callers check their arguments before coming here, so a wrong command line is refused without
    // reaching the server. The connection is declared before accounts, which uses it, and so is
    // closed after it. The lines returned are plain values and outlive both.
    MakerConnection maker(ConnectionSettings::load());
    TClinicAccounts accounts(maker);
    return task(accounts);
}

QStringList Clinic(const QString &command, const QStringList &args)
{
    if (command == QLatin1String("list") && args.isEmpty())
        return AsMaker(ClinicList);
    // From here on each command takes exactly one argument. "clinic list 5" also gets past this
    // check, but its id then matches no command and it ends in the throw at the bottom.
    if (args.size() != 1)
        throw CommandArguments::Wrong();
    // Tested before the argument is read as a number, since here it is a name: "clinic add 12"
    // adds a clinic called 12. Capturing args by reference is sound because AsMaker runs the task
    // before it returns.
    if (command == QLatin1String("add"))
        return AsMaker([&args](TClinicAccounts &accounts) {
            const TClinicAccounts::NewClinic c = accounts.Add(args.first());
            return QStringList{
                QStringLiteral("member_id=%1 hospital_key=%2").arg(c.memberId).arg(c.hospitalKey)};
        });
    // Read before AsMaker is called, so a bad number is refused before a connection is opened.
    const int id = CommandArguments::Id(args.first());
    if (command == QLatin1String("approve"))
        return AsMaker([id](TClinicAccounts &accounts) {
            const QString login = accounts.Approve(id);
            return QStringList{QStringLiteral("member_id=%1 login=%2 approved").arg(id).arg(login)};
        });
    if (command == QLatin1String("suspend"))
        return AsMaker([id](TClinicAccounts &accounts) {
            accounts.Suspend(id);
            return QStringList{QStringLiteral("member_id=%1 suspended").arg(id)};
        });
    throw CommandArguments::Wrong();
}

QStringList Pc(const QString &command, const QStringList &args)
{
    // list is the one command of this area, and it needs the clinic's number.
    if (command != QLatin1String("list") || args.size() != 1)
        throw CommandArguments::Wrong();
    const int id = CommandArguments::Id(args.first());
    return AsMaker([id](TClinicAccounts &accounts) { return PcList(accounts, id); });
}

QStringList PublishPackage(const QStringList &args)
{
    QCommandLineParser parser;
    // The third argument names the option's value; without it the option would be a plain switch
    // and take no value.
    const QCommandLineOption kind(QStringLiteral("kind"), QString(), QStringLiteral("kind"));
    const QCommandLineOption version(QStringLiteral("version"), QString(),
                                     QStringLiteral("version"));
    const QCommandLineOption secretKey(QStringLiteral("secret-key"), QString(),
                                       QStringLiteral("file"));
    parser.addOptions({kind, version, secretKey});
    if (!parser.parse(QStringList{QStringLiteral("package")} + args) ||
        parser.positionalArguments().size() != 1 || !parser.isSet(kind) || !parser.isSet(version) ||
        !parser.isSet(secretKey))
        throw CommandArguments::Wrong();
    // Signed before connecting: a wrong kind, version or key is told without the server.
    const UpdatePublisher::SignedPackage package =
        UpdatePublisher::Sign(parser.value(kind), parser.value(version), parser.value(secretKey),
                              parser.positionalArguments().first());
    MakerConnection maker(ConnectionSettings::load());
    return {UpdatePublisher::Store(maker, package)};
}

QStringList PublishedList(MakerConnection &maker)
{
    QStringList lines;
    // The columns are number, kind, version, time, size in bytes and the mark for the current
    // update, or "-".
    for (const UpdatePublisher::Published &p : UpdatePublisher::List(maker))
        lines << Tabbed({QString::number(p.id), UpdatePublisher::KindText(p.kind), p.version,
                         When(p.registered), QString::number(p.bytes),
                         p.current ? QStringLiteral("현재") : QStringLiteral("-")});
    return lines;
}

QStringList Publish(const QString &command, const QStringList &args)
{
    // A known command with the wrong number of arguments matches none of these tests and reaches
    // the throw at the end. package is the exception: PublishPackage checks its own arguments.
    if (command == QLatin1String("keygen") && args.size() == 1)
        return {UpdatePublisher::KeyGen(args.first())}; // the key pair is made without the server
    if (command == QLatin1String("package"))
        return PublishPackage(args);
    if (command == QLatin1String("list") && args.isEmpty()) {
        MakerConnection maker(ConnectionSettings::load());
        return PublishedList(maker);
    }
    if (command == QLatin1String("again") && args.size() == 1) {
        // The number is read before the connection is made, so a bad one is refused without the
        // server.
        const int id = CommandArguments::Id(args.first());
        MakerConnection maker(ConnectionSettings::load());
        return {UpdatePublisher::PublishAgain(maker, id)};
    }
    throw CommandArguments::Wrong();
}

QStringList Run(QStringList args)
{
    // args is a copy, so the words can be taken off its front. "clinic approve 7" becomes area
    // clinic, command approve and the one argument 7. A missing word becomes an empty string,
    // which matches no command here.
    const QString area = args.isEmpty() ? QString() : args.takeFirst();
    const QString command = args.isEmpty() ? QString() : args.takeFirst();
    if (area == QLatin1String("clinic"))
        return Clinic(command, args);
    if (area == QLatin1String("pc"))
        return Pc(command, args);
    if (area == QLatin1String("publish"))
        return Publish(command, args);
    // Asked last, so clinic, pc and publish stay with this program even if ContentCommands were to
    // serve an area of the same name.
    if (ContentCommands::Serves(area))
        return ContentCommands::Run(area, command, args);
    throw CommandArguments::Wrong();
}

// The console shows the command's own lines only; warnings go to the log file and journal.
void QuietConsole(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("orvix_admin"));
    // Replaces Qt's default handler, which would write warnings to standard error among the reason
    // or usage that a caller reads there.
    qInstallMessageHandler(QuietConsole);
    Log::Install(app.applicationName());
    try {
        // Run returns its complete list before the first line is printed, so a command that throws
        // leaves standard output empty. mid(1) drops the program's own name.
        for (const QString &line : Run(app.arguments().mid(1)))
            Print(stdout, line);
        return 0;
    } catch (const CommandArguments::Wrong &) {
        Print(stderr, kUsage + QLatin1Char('\n') + ContentCommands::Usage());
        return 2;
    } catch (const std::exception &e) {
        // Line breaks become spaces, so a reason of several lines still comes out as one.
        Print(stderr, MessageOf(e).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        return 1;
    }
}

#include "SimulatedClinic.h"

#include "core/OrvixError.h"
#include "core/db/ConnectionSettings.h"
#include "core/db/ProcedureCatalog.h"
#include "core/db/TStoredProc.h"
#include "core/db/TUniAlerter.h"
#include "core/db/TWaitingListQuery.h"

namespace {

// What the TV display listens to, and the desk's own listener; the content library's
// name is one for every clinic.
const QStringList kDisplayEvents = {"RESERVE1_AIUD0",        "RESERVE2_AIUD0",
                                    "RESERVE_CALL_AI0",      "ADVERTIZE_ASSIGN_AIUD0",
                                    "CONTENTS_ASSIGN_AIUD0", "SCHEDULER_AIUD0"};
const QString kLibraryEvent = QStringLiteral("CONTENTS_AIUD0");
const QString kDeskEvent = QStringLiteral("CONTENTS_ASSIGN_AIUD0");

} // namespace

SimulatedClinic::SimulatedClinic(int memberId, const ConnectionSettings &settings, bool clinicNames,
                                 bool oneConnection, QObject *parent)
    : QObject(parent), m_memberId(memberId), m_clinicNames(clinicNames), m_desk(settings),
      m_ownDisplay(settings), m_display(oneConnection ? m_desk : m_ownDisplay)
{
    // The desk calls and reads its playlist; the display reads its lists and the calls.
    const QStringList desk = {"RESERVE_CALL_INS", "CONTENTS_ASSIGNED_SEL"};
    const QStringList display = {"RESERVE1_SEL", "RESERVE2_SEL", "RESERVE_CALL_SEL",
                                 "RESERVE_CALL_DEL"};
    for (const ProcedureDef &def : ProcedureCatalog::forProgram(ProgramKind::DeskClient)) {
        if (desk.contains(def.name))
            m_procedures.insert(def.name, new TStoredProc(def, &m_desk, this));
        else if (display.contains(def.name))
            m_procedures.insert(def.name, new TStoredProc(def, &m_display, this));
    }
    for (int i = 0; i < 2; ++i)
        m_lists[i] =
            std::make_unique<TWaitingListQuery>(&m_desk, QStringLiteral("RESERVE%1").arg(i + 1));
    // The connections check the server as the programs' do, unless told otherwise.
    if (const int checkMs = qEnvironmentVariableIntValue("ORVIX_BENCH_CHECK_MS"); checkMs > 0)
        for (TUniConnection *connection : {&m_desk, &m_ownDisplay})
            connection->setCheckIntervals(checkMs, 1000);
    connect(&m_changeTimer, &QTimer::timeout, this, &SimulatedClinic::change);
    connect(&m_callTimer, &QTimer::timeout, this, &SimulatedClinic::call);
}

SimulatedClinic::~SimulatedClinic()
{
    qDeleteAll(m_alerters); // before the connections they listen on
}

TStoredProc *SimulatedClinic::procedure(const QString &name)
{
    TStoredProc *proc = m_procedures.value(name);
    proc->setParam(proc->definition().inputs.first().name, m_memberId);
    return proc;
}

void SimulatedClinic::Connect()
{
    m_desk.Connect();
    if (&m_display != &m_desk)
        m_display.Connect();
    auto listen = [this](TUniConnection *connection, const QString &name, bool ofClinic) {
        auto *alerter = new TUniAlerter(connection, {name});
        if (ofClinic && m_clinicNames)
            alerter->SetMemberId(m_memberId);
        m_alerters << alerter;
        return alerter;
    };
    for (const QString &name : kDisplayEvents)
        connect(listen(&m_display, name, true), &TUniAlerter::Event, this,
                [this, name] { onDisplayEvent(name); });
    listen(&m_display, kLibraryEvent, false);
    // The desk re-reads its playlist on its event; nothing here changes playlists.
    connect(listen(&m_desk, kDeskEvent, true), &TUniAlerter::Event, this, [this] {
        guarded([this] {
            TStoredProc *proc = procedure("CONTENTS_ASSIGNED_SEL");
            proc->Open();
            proc->Refresh();
        });
    });
    TUniAlerter::StartAll(m_alerters); // as the display starts its own
    // As at the desk's start: both lists open.
    for (auto &list : m_lists) {
        list->setMemberIdParam(m_memberId);
        list->Open();
    }
}

void SimulatedClinic::Start(std::mt19937 &random, int changeMs, int callMs)
{
    std::uniform_int_distribution<int> changePhase(0, changeMs - 1);
    std::uniform_int_distribution<int> callPhase(0, callMs - 1);
    m_changeTimer.setInterval(changeMs);
    m_callTimer.setInterval(callMs);
    QTimer::singleShot(changePhase(random), this, [this] {
        change();
        m_changeTimer.start();
    });
    QTimer::singleShot(callPhase(random), this, [this] {
        call();
        m_callTimer.start();
    });
}

void SimulatedClinic::guarded(const std::function<void()> &work)
{
    try {
        work();
    } catch (const OrvixError &) {
        ++m_counts.errors;
    }
}

// A name typed into one list, then taken off it again: the lists stay short, as in a day.
void SimulatedClinic::change()
{
    guarded([this] {
        const long step = m_step++;
        TWaitingListQuery *list = m_lists[(step / 2) % 2].get();
        if (step % 2 == 0) {
            list->Append();
            list->SetFieldValue(QStringLiteral("p_name"), QStringLiteral("환자%1").arg(step));
            list->SetFieldValue(QStringLiteral("call_btn"), 1);
            list->SetFieldValue(QStringLiteral("del_btn"), 1);
            list->SetFieldValue(QStringLiteral("member_id"), m_memberId);
            list->Post();
        } else if (list->RecordCount() > 0) {
            list->setCurrentRow(0);
            list->Delete();
        }
        list->Refresh(); // the desk shows the whole list again after its own change
        ++m_counts.changes;
    });
}

void SimulatedClinic::call()
{
    guarded([this] {
        TStoredProc *proc = procedure("RESERVE_CALL_INS");
        proc->setParam(QStringLiteral("CALL_MSG"), QStringLiteral("부하님, 들어 오세요. "));
        proc->ExecProc();
        ++m_counts.calls;
    });
}

// The display's reactions: re-read the list, or read, announce and clear the calls.
void SimulatedClinic::onDisplayEvent(const QString &name)
{
    ++m_counts.events;
    guarded([this, &name] {
        if (name == "RESERVE_CALL_AI0") {
            TStoredProc *calls = procedure("RESERVE_CALL_SEL");
            calls->Open();
            calls->Refresh();
            ++m_counts.reads;
            if (calls->recordCount() > 0)
                procedure("RESERVE_CALL_DEL")->ExecProc();
        } else if (name == "RESERVE1_AIUD0" || name == "RESERVE2_AIUD0") {
            TStoredProc *list = procedure(name.left(8) + "_SEL");
            list->Open();
            list->Refresh();
            ++m_counts.reads;
        }
    });
}

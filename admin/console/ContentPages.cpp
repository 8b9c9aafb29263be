/*
 * Builds the console's pages for content, playlists, timed items, adverts and reports. Each
 * builder makes a TListPage, adds its input lines and buttons, and connects them to tasks handed
 * to the TMakerWorker. A task gets a MakerConnection and copies of the typed texts, calls the core
 * library and returns a value; a second function then puts that value on the page. After most
 * changes the page's reread function fetches the list again, so the rows come from the server and
 * not from what was typed. State that must outlast a builder is held in shared pointers captured
 * by the handlers.
 */
#include "admin/console/ContentPages.h"

#include "admin/AddressProbe.h"
#include "admin/console/TBarChart.h"
#include "admin/console/TListPage.h"
#include "admin/console/TPreview.h"
#include "core/OrvixError.h"
#include "core/admin/ContentAddress.h"
#include "core/admin/CsvFile.h"
#include "core/admin/IdList.h"
#include "core/admin/TActivityReport.h"
#include "core/admin/TAdvertLibrary.h"
#include "core/admin/TContentLibrary.h"
#include "core/admin/TMakerWorker.h"
#include "core/admin/TPlaylistAssignment.h"
#include "core/admin/TScheduleBook.h"

#include <QFileDialog>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <memory>
#include <optional>

namespace admin {

namespace {

// Seconds as typed: empty is none.
std::optional<int> Seconds(const QString &text)
{
    // Blank text gives no value rather than an error, so the caller decides whether a time is
    // required. "0" is not blank and is refused below.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    bool number = false;
    const int seconds = text.trimmed().toInt(&number);
    // The whole text must be a number above zero: " 15 " gives 15, while "15s", "0" and "-3"
    // throw.
    if (!number || seconds <= 0)
        throw OrvixError(QStringLiteral("시간은 초 단위의 숫자로 적으십시오: %1").arg(text));
    return seconds;
}

// IDs 3 and 5 give "3, 5", and an empty list gives an empty text.
QString IdsText(const QList<int> &ids)
{
    QStringList texts;
    for (const int id : ids)
        texts << QString::number(id);
    return texts.join(QStringLiteral(", "));
}

// A change whose answer is told on the page, then the page's list read again.
void Change(TMakerWorker &worker, TListPage *page, const QString &failed,
            std::function<QString(MakerConnection &)> task, const std::function<void()> &reread)
{
    // The reread sits in the function that receives the task's answer, so it follows a finished
    // change and does not race with it. It is captured by value because the parameter is a
    // reference to the caller's object.
    worker.Run<QString>(failed, std::move(task), [page, reread](const QString &told) {
        emit page->message(told);
        reread();
    });
}

// A button that removes the list's selected record (what: its Korean name).
void AddRemoveButton(TMakerWorker &worker, TListPage *page, const QString &text,
                     const QString &name, const QString &what,
                     const std::function<void(MakerConnection &, int)> &remove,
                     const std::function<void()> &reread)
{
    // The page is the connection's context object, so the handler is disconnected when the page is
    // destroyed. The remaining parameters are copied into it; worker is held by reference and has
    // to outlive the button.
    QObject::connect(
        page->AddButton(text, name), &QPushButton::clicked, page,
        [&worker, page, what, remove, reread] {
            // The ID is read at the click and copied into the task, so choosing another row
            // afterwards does not change which record is removed.
            const int id = page->CurrentId();
            if (id == 0) {
                emit page->message(QStringLiteral("삭제할 %1 을(를) 고르십시오.").arg(what));
                return;
            }
            Change(
                worker, page, QStringLiteral("%1 %2 을(를) 삭제하지 못했습니다").arg(what).arg(id),
                [id, what, remove](MakerConnection &m) {
                    remove(m, id);
                    return QStringLiteral("%1 %2 을(를) 삭제했습니다.").arg(what).arg(id);
                },
                reread);
        });
}

QString DayText(int day)
{
    static const QStringList days{QStringLiteral("월"), QStringLiteral("화"), QStringLiteral("수"),
                                  QStringLiteral("목"), QStringLiteral("금"), QStringLiteral("토"),
                                  QStringLiteral("일")};
    // Days count from 1 for Monday: 3 gives 수 and 7 gives 일. A number outside 1 to 7 is shown as
    // it is, which also keeps the index inside the list.
    return day >= 1 && day <= 7 ? days.at(day - 1) : QString::number(day);
}

// A group's items in a list beside the library, put in a new order by drag and drop and
// saved as a whole.
void AddGroupOrder(TMakerWorker &worker, TListPage *page)
{
    QLineEdit *group =
        page->AddLine(QStringLiteral("순서를 바꿀 묶음"), QStringLiteral("orderGroup"),
                      QStringLiteral("묶음 번호: 불러온 뒤 끌어서 순서를 바꿉니다"));
    auto *items = new QListWidget;
    items->setObjectName(QStringLiteral("groupOrder"));
    // InternalMove limits dragging to this list, and the move action makes a dragged row change
    // place instead of being duplicated.
    items->setDragDropMode(QAbstractItemView::InternalMove);
    items->setDefaultDropAction(Qt::MoveAction);
    items->setMaximumWidth(260);
    page->AddBeside(items);
    // Saving goes by this number and not by the input line. If group 4 is loaded and 9 is then
    // typed, the order on screen is still saved to group 4. It is shared because both handlers
    // outlive this function, and it stays 0 until a group has been loaded.
    auto loaded = std::make_shared<int>(0); // the group in the list
    const auto load = [&worker, page, group, items, loaded] {
        // The number is parsed inside the task, so text that is no group number fails there and
        // the list on screen is left as it was.
        worker.Run<QList<TContentLibrary::Item>>(
            QStringLiteral("묶음을 읽지 못했습니다"),
            [g = group->text(), loaded](MakerConnection &m) {
                return TContentLibrary(m).GroupItems(IdList::ParseOne(g));
            },
            [items, loaded, g = group->text()](const QList<TContentLibrary::Item> &read) {
                // The old rows are replaced and the group number is set in the same function,
                // which keeps the two in step. The second ParseOne reads the same copied text that
                // the task has already parsed.
                items->clear();
                for (const TContentLibrary::Item &i : read) {
                    auto *row =
                        new QListWidgetItem(QStringLiteral("%1  %2").arg(i.id).arg(i.name), items);
                    // The ID travels with the row when it is dragged, so saving need not take the
                    // label apart.
                    row->setData(Qt::UserRole, i.id);
                }
                *loaded = IdList::ParseOne(g);
            });
    };
    QObject::connect(page->AddButton(QStringLiteral("묶음 불러오기"), QStringLiteral("loadGroup")),
                     &QPushButton::clicked, page, load);
    QObject::connect(
        page->AddButton(QStringLiteral("묶음 순서 저장"), QStringLiteral("saveGroupOrder")),
        &QPushButton::clicked, page, [&worker, page, items, loaded] {
            if (*loaded == 0) {
                emit page->message(QStringLiteral("먼저 묶음을 불러오십시오."));
                return;
            }
            // The rows from top to bottom are the new order. With 3, 5, 8 loaded and 3 dragged to
            // the end, this gives 5, 8, 3. An item that occurs twice in the group has two rows and
            // is sent twice.
            QList<int> order;
            for (int row = 0; row < items->count(); ++row)
                order << items->item(row)->data(Qt::UserRole).toInt();
            // The whole order is sent at once. Nothing is reread afterwards, as the rows already
            // stand in the order that was saved.
            worker.Run<QString>(
                QStringLiteral("묶음 %1 의 순서를 바꾸지 못했습니다").arg(*loaded),
                [id = *loaded, order](MakerConnection &m) {
                    TContentLibrary(m).OrderGroup(id, order);
                    return QStringLiteral("묶음 %1 의 순서를 저장했습니다: %2")
                        .arg(id)
                        .arg(IdsText(order));
                },
                [page](const QString &told) { emit page->message(told); });
        });
}

// The chosen item played in a small player beside the library.
void AddPreview(TListPage *page, const std::shared_ptr<QHash<int, QString>> &addresses)
{
    auto *preview = new TPreview;
    preview->setObjectName(QStringLiteral("contentPreview"));
    page->AddBeside(preview);
    // The player's messages are passed on as the page's own, so they appear where the other
    // messages do.
    QObject::connect(preview, &TPreview::message, page, &TListPage::message);
    QObject::connect(page->AddButton(QStringLiteral("미리 보기"), QStringLiteral("previewContent")),
                     &QPushButton::clicked, page, [page, preview, addresses] {
                         const int id = page->CurrentId();
                         // The map holds the items of the last list read, so this also refuses
                         // when no row is chosen.
                         if (!addresses->contains(id)) {
                             emit page->message(QStringLiteral("미리 볼 콘텐츠를 고르십시오."));
                             return;
                         }
                         // The address comes from the list already read; no request goes to the
                         // server for it.
                         preview->Play(addresses->value(id));
                     });
    QObject::connect(
        page->AddButton(QStringLiteral("미리 보기 멈춤"), QStringLiteral("stopPreview")),
        &QPushButton::clicked, preview, &TPreview::Stop);
}

} // namespace

// The page for the library: adding items and groups, testing an address, ordering a group and
// previewing an item. It starts no read itself; the list is filled by the refresh button and after
// an addition. The worker is captured by reference and must outlive the page.
TListPage *NewContentPage(TMakerWorker &worker, QWidget *parent)
{
    auto *page =
        new TListPage(QStringLiteral("콘텐츠와 묶음 추가"),
                      {QStringLiteral("콘텐츠 번호"), QStringLiteral("이름"),
                       QStringLiteral("종류"), QStringLiteral("재생 시간"), QStringLiteral("주소")},
                      QStringLiteral("contents"), parent);
    QLineEdit *name = page->AddLine(QStringLiteral("이름"), QStringLiteral("contentName"));
    QLineEdit *address = page->AddLine(QStringLiteral("주소"), QStringLiteral("contentAddress"),
                                       QStringLiteral("파일 경로 또는 http://…"));
    QLineEdit *seconds =
        page->AddLine(QStringLiteral("재생 시간(초)"), QStringLiteral("contentSeconds"),
                      QStringLiteral("사진과 스트림은 꼭 적습니다"));
    QLineEdit *groupName = page->AddLine(QStringLiteral("묶음 이름"), QStringLiteral("groupName"));
    QLineEdit *groupItems =
        page->AddLine(QStringLiteral("묶음의 콘텐츠"), QStringLiteral("groupItems"),
                      QStringLiteral("콘텐츠 번호를 재생 순서대로 (예: 3, 5, 3)"));
    // Filled by reread and used by the preview, so both must hold the same object.
    auto addresses = std::make_shared<QHash<int, QString>>(); // of the items listed
    const auto reread = [&worker, page, addresses] {
        worker.Run<QList<TContentLibrary::Item>>(
            QStringLiteral("콘텐츠 목록을 읽지 못했습니다"),
            [](MakerConnection &maker) { return TContentLibrary(maker).Items(); },
            [page, addresses](const QList<TContentLibrary::Item> &items) {
                QList<TableRow> rows;
                // Cleared and filled from the same items as the rows, so an item that has left the
                // list can no longer be previewed.
                addresses->clear();
                for (const TContentLibrary::Item &i : items)
                    addresses->insert(i.id, i.url);
                for (const TContentLibrary::Item &i : items)
                    rows << TableRow{
                        i.id,
                        {QString::number(i.id), i.name, ContentAddress::KindText(i.kind),
                         i.duration.isEmpty() ? QStringLiteral("-") : i.duration, i.url}};
                page->SetRows(rows);
            });
    };
    QObject::connect(
        page->AddButton(QStringLiteral("콘텐츠 추가"), QStringLiteral("addContent")),
        &QPushButton::clicked, page, [&worker, page, name, address, seconds, reread] {
            // The texts are copied at the click, and the task does not touch the input lines.
            Change(
                worker, page, QStringLiteral("콘텐츠를 추가하지 못했습니다"),
                [n = name->text(), a = address->text(), s = seconds->text()](MakerConnection &m) {
                    // Seconds runs before AddItem is entered, so a bad time throws with nothing
                    // added. A blank time is passed on as no value, and whether that will do is
                    // left to the library.
                    const int id = TContentLibrary(m).AddItem(n, a, Seconds(s));
                    return QStringLiteral("콘텐츠 %1 을(를) 추가했습니다.").arg(id);
                },
                reread);
        });
    QObject::connect(
        page->AddButton(QStringLiteral("묶음 추가"), QStringLiteral("addGroup")),
        &QPushButton::clicked, page, [&worker, page, groupName, groupItems, reread] {
            Change(
                worker, page, QStringLiteral("묶음을 만들지 못했습니다"),
                [n = groupName->text(), items = groupItems->text()](MakerConnection &m) {
                    // The group's number is part of the message because playlists refer to a group
                    // by it, in the same input line as content numbers.
                    const int id = TContentLibrary(m).AddGroup(n, IdList::Parse(items));
                    return QStringLiteral("묶음 %1 을(를) 만들었습니다 (재생 목록에는 이 번호로 "
                                          "넣습니다).")
                        .arg(id);
                },
                reread);
        });
    QObject::connect(
        page->AddButton(QStringLiteral("새로 고침"), QStringLiteral("refreshContents")),
        &QPushButton::clicked, page, reread);
    QObject::connect(
        page->AddButton(QStringLiteral("선택한 주소 확인"), QStringLiteral("checkContent")),
        &QPushButton::clicked, page, [&worker, page] {
            const int id = page->CurrentId();
            if (id == 0) {
                emit page->message(QStringLiteral("확인할 콘텐츠를 고르십시오."));
                return;
            }
            // A silent address is an ordinary answer here and is told as a message, unlike the
            // command line, which throws it. The failure text given first is for a check that
            // could not be carried out. The list is not read again, since its rows are not rebuilt
            // from this answer.
            worker.Run<QString>(
                QStringLiteral("콘텐츠 %1 의 주소를 확인하지 못했습니다").arg(id),
                [id](MakerConnection &m) {
                    const QString problem = TContentLibrary(m).Check(
                        id, [](const QUrl &url) { return AddressProbe::Ask(url); });
                    return problem.isEmpty()
                               ? QStringLiteral("콘텐츠 %1 의 주소가 응답합니다.").arg(id)
                               : QStringLiteral("콘텐츠 %1 의 주소: %2").arg(id).arg(problem);
                },
                [page](const QString &told) { emit page->message(told); });
        });
    AddGroupOrder(worker, page);
    // Gets the same map that reread fills; a copy of its contents would stay empty.
    AddPreview(page, addresses);
    return page;
}

// The page for a clinic's two playlists. The clinic's number is typed once and serves the buttons
// for showing, replacing and copying; the two lists have input lines of their own but go through
// one function.
TListPage *NewPlaylistPage(TMakerWorker &worker, QWidget *parent)
{
    auto *page = new TListPage(QStringLiteral("병원의 재생 목록 (TV와 체어)"),
                               {QStringLiteral("화면"), QStringLiteral("순서"),
                                QStringLiteral("콘텐츠 번호"), QStringLiteral("종류"),
                                QStringLiteral("이름")},
                               QStringLiteral("playlists"), parent);
    QLineEdit *clinic =
        page->AddLine(QStringLiteral("회원 번호"), QStringLiteral("playlistClinic"));
    QLineEdit *tv = page->AddLine(QStringLiteral("TV 목록"), QStringLiteral("tvList"),
                                  QStringLiteral("콘텐츠·묶음 번호를 재생 순서대로"));
    QLineEdit *chair = page->AddLine(QStringLiteral("체어 목록"), QStringLiteral("chairList"),
                                     QStringLiteral("콘텐츠·묶음 번호를 재생 순서대로"));
    QLineEdit *copyTo =
        page->AddLine(QStringLiteral("복사할 병원"), QStringLiteral("copyTo"),
                      QStringLiteral("회원 번호들: 이 병원의 두 목록으로 바꿉니다"));
    // The clinic's number is taken when this runs, not when the page is built, so the list shown
    // after a change is that of the clinic then in the line.
    const auto reread = [&worker, page, clinic] {
        worker.Run<QList<TPlaylistAssignment::Entry>>(
            QStringLiteral("재생 목록을 읽지 못했습니다"),
            [c = clinic->text()](MakerConnection &m) {
                return TPlaylistAssignment(m).Show(IdList::ParseOne(c));
            },
            [page](const QList<TPlaylistAssignment::Entry> &entries) {
                QList<TableRow> rows;
                // The row carries the content's ID and not one of the entry itself, so an item
                // played twice gives two rows with the same ID. Screen and position tell them
                // apart.
                for (const TPlaylistAssignment::Entry &e : entries)
                    rows << TableRow{
                        e.contentId,
                        {e.screen == TPlaylistAssignment::Tv ? QStringLiteral("TV")
                                                             : QStringLiteral("체어"),
                         QString::number(e.position), QString::number(e.contentId),
                         e.group ? QStringLiteral("묶음") : ContentAddress::KindText(e.kind),
                         e.name}};
                page->SetRows(rows);
            });
    };
    // Shared by the TV and chair buttons, which differ in the screen and in the line the IDs come
    // from. It takes both as parameters, so the two cannot drift apart.
    const auto setList = [&worker, page, clinic, reread](TPlaylistAssignment::Screen screen,
                                                         QLineEdit *list) {
        Change(
            worker, page, QStringLiteral("재생 목록을 바꾸지 못했습니다"),
            [screen, c = clinic->text(), ids = list->text()](MakerConnection &m) {
                // Parsed once and used for both the change and the message, so the message names
                // the clinic that was changed.
                const int memberId = IdList::ParseOne(c);
                TPlaylistAssignment(m).Set(memberId, screen, IdList::Parse(ids));
                return QStringLiteral("병원 %1 의 %2 목록을 바꿨습니다.")
                    .arg(memberId)
                    .arg(screen == TPlaylistAssignment::Tv ? QStringLiteral("TV")
                                                           : QStringLiteral("체어"));
            },
            reread);
    };
    QObject::connect(page->AddButton(QStringLiteral("보기"), QStringLiteral("showPlaylists")),
                     &QPushButton::clicked, page, reread);
    QObject::connect(page->AddButton(QStringLiteral("TV 목록 바꾸기"), QStringLiteral("setTv")),
                     &QPushButton::clicked, page,
                     [setList, tv] { setList(TPlaylistAssignment::Tv, tv); });
    QObject::connect(
        page->AddButton(QStringLiteral("체어 목록 바꾸기"), QStringLiteral("setChair")),
        &QPushButton::clicked, page,
        [setList, chair] { setList(TPlaylistAssignment::Chair, chair); });
    QObject::connect(
        page->AddButton(QStringLiteral("다른 병원에 복사"), QStringLiteral("copyPlaylists")),
        &QPushButton::clicked, page, [&worker, page, clinic, copyTo, reread] {
            Change(
                worker, page, QStringLiteral("재생 목록을 복사하지 못했습니다"),
                [c = clinic->text(), to = copyTo->text()](MakerConnection &m) {
                    // Kept in a variable because the message names the targets too. The reread
                    // afterwards goes by the clinic line, so the page shows the source clinic and
                    // not the ones copied to.
                    const QList<int> targets = IdList::Parse(to);
                    TPlaylistAssignment(m).Copy(IdList::ParseOne(c), targets);
                    return QStringLiteral("병원 %1 에 재생 목록을 복사했습니다.")
                        .arg(IdsText(targets));
                },
                reread);
        });
    return page;
}

// The page for a clinic's timed items. Showing and adding both use the clinic line; removing goes
// by the selected row and needs the clinic only for the reread.
TListPage *NewSchedulePage(TMakerWorker &worker, QWidget *parent)
{
    auto *page =
        new TListPage(QStringLiteral("병원의 예약 재생 (TV)"),
                      {QStringLiteral("번호"), QStringLiteral("요일"), QStringLiteral("시각"),
                       QStringLiteral("콘텐츠 번호"), QStringLiteral("이름")},
                      QStringLiteral("schedules"), parent);
    QLineEdit *clinic =
        page->AddLine(QStringLiteral("회원 번호"), QStringLiteral("scheduleClinic"));
    QLineEdit *content =
        page->AddLine(QStringLiteral("콘텐츠 번호"), QStringLiteral("scheduleContent"));
    QLineEdit *time = page->AddLine(QStringLiteral("시각"), QStringLiteral("scheduleTime"),
                                    QStringLiteral("HH:MM"));
    QLineEdit *days =
        page->AddLine(QStringLiteral("요일"), QStringLiteral("scheduleDays"),
                      QStringLiteral("1-5, 1,3,5 (1 월요일 … 7 일요일), 비우면 매일"));
    const auto reread = [&worker, page, clinic] {
        worker.Run<QList<TScheduleBook::Entry>>(
            QStringLiteral("예약 재생 목록을 읽지 못했습니다"),
            [c = clinic->text()](MakerConnection &m) {
                return TScheduleBook(m).List(IdList::ParseOne(c));
            },
            [page](const QList<TScheduleBook::Entry> &entries) {
                QList<TableRow> rows;
                // The row carries the timed item's own ID, which the remove button at the end
                // hands to Remove.
                for (const TScheduleBook::Entry &e : entries)
                    rows << TableRow{e.id,
                                     {QString::number(e.id), DayText(e.day),
                                      e.time.toString(QStringLiteral("HH:mm")),
                                      QString::number(e.contentId), e.name}};
                page->SetRows(rows);
            });
    };
    QObject::connect(page->AddButton(QStringLiteral("보기"), QStringLiteral("showSchedules")),
                     &QPushButton::clicked, page, reread);
    QObject::connect(
        page->AddButton(QStringLiteral("추가"), QStringLiteral("addSchedule")),
        &QPushButton::clicked, page, [&worker, page, clinic, content, time, days, reread] {
            Change(
                worker, page, QStringLiteral("예약 재생을 추가하지 못했습니다"),
                [c = clinic->text(), id = content->text(), t = time->text(),
                 d = days->text()](MakerConnection &m) {
                    // A blank line stands for every day and skips ParseDays; otherwise the text
                    // goes to it as typed.
                    const QList<int> weekdays = d.trimmed().isEmpty() ? TScheduleBook::EveryDay()
                                                                      : TScheduleBook::ParseDays(d);
                    // The clinic, the content and the time are parsed as arguments, so a mistake
                    // in one of them throws before Add is entered. Add returns a list, and the
                    // message names all the IDs in it.
                    const QList<int> added =
                        TScheduleBook(m).Add(IdList::ParseOne(c), IdList::ParseOne(id),
                                             TScheduleBook::ParseTime(t), weekdays);
                    return QStringLiteral("예약 재생 %1 을(를) 추가했습니다.").arg(IdsText(added));
                },
                reread);
        });
    // Reuses the common remove handler: it asks for a selection when there is none, and rereads
    // the clinic's list after a removal.
    AddRemoveButton(
        worker, page, QStringLiteral("선택한 예약 삭제"), QStringLiteral("removeSchedule"),
        QStringLiteral("예약 재생"),
        [](MakerConnection &m, int id) { TScheduleBook(m).Remove(id); }, reread);
    return page;
}

// The page for adverts: the list covers the whole library, so its reread needs no clinic. Choosing
// a row fetches that advert's picture separately, because the rows are built from texts and
// numbers alone.
TListPage *NewAdvertPage(TMakerWorker &worker, QWidget *parent)
{
    auto *page = new TListPage(QStringLiteral("광고 그림"),
                               {QStringLiteral("번호"), QStringLiteral("이름"),
                                QStringLiteral("보이는 시간(초)"), QStringLiteral("사용"),
                                QStringLiteral("병원")},
                               QStringLiteral("adverts"), parent);
    QLineEdit *file = page->AddLine(QStringLiteral("그림 파일"), QStringLiteral("advertFile"),
                                    QStringLiteral("JPEG, PNG, BMP, GIF"));
    QLineEdit *seconds =
        page->AddLine(QStringLiteral("보이는 시간(초)"), QStringLiteral("advertSeconds"));
    QLineEdit *clinics = page->AddLine(QStringLiteral("병원"), QStringLiteral("advertClinics"),
                                       QStringLiteral("회원 번호들, 비우면 모든 병원"));
    const auto reread = [&worker, page] {
        worker.Run<QList<TAdvertLibrary::Advert>>(
            QStringLiteral("광고 목록을 읽지 못했습니다"),
            [](MakerConnection &m) { return TAdvertLibrary(m).List(); },
            [page](const QList<TAdvertLibrary::Advert> &adverts) {
                QList<TableRow> rows;
                // A shared advert shows 전체 in place of its clinics; one that is not shared shows
                // their numbers, or an empty cell when it has none.
                for (const TAdvertLibrary::Advert &a : adverts)
                    rows << TableRow{a.id,
                                     {QString::number(a.id), a.name, QString::number(a.seconds),
                                      a.on ? QStringLiteral("사용") : QStringLiteral("꺼짐"),
                                      a.shared ? QStringLiteral("전체") : IdsText(a.clinics)}};
                page->SetRows(rows);
            });
    };
    QObject::connect(page->AddButton(QStringLiteral("새로 고침"), QStringLiteral("refreshAdverts")),
                     &QPushButton::clicked, page, reread);
    QObject::connect(
        page->AddButton(QStringLiteral("추가"), QStringLiteral("addAdvert")), &QPushButton::clicked,
        page, [&worker, page, file, seconds, clinics, reread] {
            Change(
                worker, page, QStringLiteral("광고를 추가하지 못했습니다"),
                [f = file->text(), s = seconds->text(), c = clinics->text()](MakerConnection &m) {
                    // Seconds accepts a blank line as no value, but an advert needs a time, so
                    // that case is refused here before anything is added. After this check the
                    // dereference below is valid.
                    const std::optional<int> shown = Seconds(s);
                    if (!shown)
                        throw OrvixError(QStringLiteral("보이는 시간을 적으십시오."));
                    const int id = TAdvertLibrary(m).Add(f, *shown, IdList::Parse(c));
                    return QStringLiteral("광고 %1 을(를) 추가했습니다.").arg(id);
                },
                reread);
        });
    auto *preview = new QLabel(QStringLiteral("광고를 고르면 그림이 보입니다"));
    preview->setObjectName(QStringLiteral("advertPreview"));
    preview->setAlignment(Qt::AlignCenter);
    // The fixed size is also the frame the picture is scaled to, and it keeps the page's layout
    // from moving with each picture.
    preview->setFixedSize(240, 180);
    page->AddBeside(preview);
    QObject::connect(page, &TListPage::currentIdChanged, preview, [&worker, preview](int id) {
        // 0 means that no row is chosen, so there is no picture to ask for.
        if (id == 0)
            return;
        // The bytes are fetched at each choice and not kept, so returning to an advert reads its
        // picture again.
        worker.Run<QByteArray>(
            QStringLiteral("광고 %1 의 그림을 읽지 못했습니다").arg(id),
            [id](MakerConnection &m) { return TAdvertLibrary(m).Picture(id); },
            [preview](const QByteArray &bytes) {
                QPixmap picture;
                // loadFromData returns false for bytes that no installed image format can read;
                // the text then replaces the picture shown before.
                if (!picture.loadFromData(bytes)) {
                    preview->setText(QStringLiteral("그림을 읽을 수 없습니다"));
                    return;
                }
                // The proportions are kept inside 240 by 180: a picture of 1920 by 1080 becomes
                // 240 by 135, and one of 600 by 600 becomes 180 by 180. Smaller pictures are
                // enlarged the same way.
                preview->setPixmap(
                    picture.scaled(preview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
            });
    });
    AddRemoveButton(
        worker, page, QStringLiteral("선택한 광고 삭제"), QStringLiteral("removeAdvert"),
        QStringLiteral("광고"), [](MakerConnection &m, int id) { TAdvertLibrary(m).Remove(id); },
        reread);
    return page;
}

// The page for a clinic's reports. Both report buttons run the same function, whose result feeds
// three places: the chart, the rows and the copy kept for saving.
TListPage *NewReportPage(TMakerWorker &worker, QWidget *parent)
{
    auto *page = new TListPage(QStringLiteral("병원의 보고서 (CSV)"), {QStringLiteral("CSV")},
                               QStringLiteral("report"), parent);
    QLineEdit *clinic = page->AddLine(QStringLiteral("회원 번호"), QStringLiteral("reportClinic"));
    QLineEdit *from = page->AddLine(QStringLiteral("시작일"), QStringLiteral("reportFrom"),
                                    QStringLiteral("YYYY-MM-DD"));
    QLineEdit *to = page->AddLine(QStringLiteral("종료일"), QStringLiteral("reportTo"),
                                  QStringLiteral("YYYY-MM-DD (그날도 셉니다)"));
    auto *chart = new TBarChart;
    chart->setObjectName(QStringLiteral("reportChart"));
    page->AddBeside(chart);
    // Replaced whenever a report arrives. The save button writes this copy, so changing the clinic
    // or the dates afterwards does not alter what is saved until a new report has been made.
    auto lines = std::make_shared<QStringList>(); // the report shown, for its saving
    // The flag picks the report, and it is copied into both functions so that the chart's title
    // and totals belong to the report that was asked for.
    const auto report = [&worker, page, clinic, from, to, lines, chart](bool plays) {
        worker.Run<QStringList>(
            QStringLiteral("보고서를 만들지 못했습니다"),
            [plays, c = clinic->text(), f = from->text(), t = to->text()](MakerConnection &m) {
                TActivityReport reports(m);
                const int memberId = IdList::ParseOne(c);
                // Both dates are parsed before either report is asked for, so a bad date fails the
                // same way for plays and calls.
                const QDate first = TActivityReport::ParseDate(f);
                const QDate last = TActivityReport::ParseDate(t);
                return plays ? reports.Plays(memberId, first, last)
                             : reports.Calls(memberId, first, last);
            },
            [page, lines, chart, plays](const QStringList &made) {
                *lines = made;
                // The bars are computed from the same lines that the table shows and the file
                // gets, with no second query.
                chart->SetBars(plays ? QStringLiteral("날짜별 재생 횟수")
                                     : QStringLiteral("시간대별 호출 횟수"),
                               TActivityReport::Totals(made, plays ? 0 : 1));
                // Report lines have no record ID, so rows are numbered from 1, which keeps 0 free
                // for no selection. A line stays whole in the single column and is not split at
                // its commas.
                QList<TableRow> rows;
                for (const QString &line : made)
                    rows << TableRow{int(rows.size()) + 1, {line}};
                page->SetRows(rows);
                // The count takes in the heading: a heading and 30 lines of figures are told as
                // 31.
                emit page->message(QStringLiteral("보고서: %1 줄 (머리줄 포함).").arg(made.size()));
            });
    };
    QObject::connect(page->AddButton(QStringLiteral("재생 횟수"), QStringLiteral("reportPlays")),
                     &QPushButton::clicked, page, [report] { report(true); });
    QObject::connect(page->AddButton(QStringLiteral("호출 횟수"), QStringLiteral("reportCalls")),
                     &QPushButton::clicked, page, [report] { report(false); });
    QObject::connect(
        page->AddButton(QStringLiteral("CSV 파일로 저장…"), QStringLiteral("saveReport")),
        &QPushButton::clicked, page, [page, lines] {
            // Empty until a report has arrived, so there is nothing to write and no file dialog is
            // opened.
            if (lines->isEmpty()) {
                emit page->message(QStringLiteral("먼저 보고서를 만드십시오."));
                return;
            }
            const QString path = QFileDialog::getSaveFileName(page, QStringLiteral("보고서 저장"),
                                                              QStringLiteral("report.csv"),
                                                              QStringLiteral("CSV (*.csv)"));
            // The dialog gives an empty path when it is cancelled; that ends quietly, without a
            // message.
            if (path.isEmpty())
                return;
            // Saving runs directly in the click handler and not as a worker task, so its errors
            // are caught here and told on the page. An exception must not leave a slot, as Qt does
            // not support passing it through signal delivery.
            try {
                CsvFile::Save(path, *lines);
                emit page->message(QStringLiteral("%1 에 저장했습니다.").arg(path));
            } catch (const std::exception &e) {
                emit page->message(MessageOf(e));
            }
        });
    return page;
}

} // namespace admin

/*
 * Offers a form that signs and publishes an update package, above a list of the updates already
 * published. Choosing a package has its program and version read and put in the form, and Publish
 * then signs and stores what the form holds. PublishAgain takes the update selected in the list
 * instead. All of these go through the shared worker, with success reported by the message signal.
 * After either kind of publishing the list is read again, so the mark for the current update
 * follows.
 */
#include "admin/console/TUpdatesPage.h"

#include "admin/console/ConsoleTable.h"
#include "core/admin/PackageProgram.h"
#include "core/admin/TMakerWorker.h"
#include "core/admin/UpdatePublisher.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace admin {

TUpdatesPage::TUpdatesPage(TMakerWorker &worker, QWidget *parent)
    : QWidget(parent), m_worker(worker)
{
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("updateKind"));
    // The kind number is stored as the item's data. Publish reads it back as the text "1" or "2",
    // and ReadPackage searches by it, so the shown names can change freely.
    for (const int kind : {1, 2})
        m_kind->addItem(UpdatePublisher::KindText(kind), kind);
    m_version = new QLineEdit(this);
    m_version->setObjectName(QStringLiteral("updateVersion"));
    m_version->setPlaceholderText(QStringLiteral("예: 1.0.0.2"));
    auto *publish = new QPushButton(QStringLiteral("서명하여 등록"), this);
    publish->setObjectName(QStringLiteral("publish"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("프로그램"), m_kind);
    form->addRow(QStringLiteral("버전"), m_version);
    m_secretKey = FileField(QStringLiteral("secretKey"), QStringLiteral("서명 키 파일"),
                            QStringLiteral("서명 키 (update-secret.key)"));
    // The callback is needed because setText, used after a file is picked, does not emit
    // editingFinished. The connection below covers a path typed by hand.
    m_package = FileField(QStringLiteral("packageFile"), QStringLiteral("패키지 파일"),
                          QStringLiteral("업데이트 패키지 (*.run)"), [this] { ReadPackage(); });
    connect(m_package, &QLineEdit::editingFinished, this, &TUpdatesPage::ReadPackage);
    // The row takes the line's parent, which holds both the line and its pick button. Adding the
    // line itself would pull it out of that holder and leave the button behind.
    form->addRow(QStringLiteral("서명 키 파일"), m_secretKey->parentWidget());
    form->addRow(QStringLiteral("패키지 파일"), m_package->parentWidget());
    form->addRow(QString(), publish);
    auto *publishBox = new QGroupBox(QStringLiteral("새 업데이트 등록"), this);
    publishBox->setLayout(form);

    m_published = NewModel({QStringLiteral("업데이트 번호"), QStringLiteral("프로그램"),
                            QStringLiteral("버전"), QStringLiteral("등록 시각"),
                            QStringLiteral("크기(바이트)"), QStringLiteral("현재")},
                           this);
    m_view = NewTable(m_published, QStringLiteral("published"), this);
    auto *again = new QPushButton(QStringLiteral("선택한 업데이트를 다시 등록 (되돌리기)"), this);
    again->setObjectName(QStringLiteral("publishAgain"));
    auto *refresh = new QPushButton(QStringLiteral("새로 고침"), this);
    auto *listTools = new QHBoxLayout;
    listTools->addWidget(again);
    listTools->addStretch();
    listTools->addWidget(refresh);
    auto *listBox = new QGroupBox(QStringLiteral("등록된 업데이트 (프로그램마다 가장 새로 "
                                                 "등록한 것을 PC가 받습니다)"),
                                  this);
    auto *listLayout = new QVBoxLayout(listBox);
    listLayout->addLayout(listTools);
    listLayout->addWidget(m_view);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(publishBox);
    layout->addWidget(listBox, 1);
    connect(publish, &QPushButton::clicked, this, &TUpdatesPage::Publish);
    connect(again, &QPushButton::clicked, this, &TUpdatesPage::PublishAgain);
    connect(refresh, &QPushButton::clicked, this, &TUpdatesPage::Refresh);
}

// A line for a file's path with a button that picks it; the line's parent holds both.
QLineEdit *TUpdatesPage::FileField(const QString &name, const QString &title, const QString &filter,
                                   const std::function<void()> &picked)
{
    auto *holder = new QWidget(this);
    auto *line = new QLineEdit(holder);
    line->setObjectName(name);
    auto *pick = new QPushButton(QStringLiteral("찾기…"), holder);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(line, 1);
    row->addWidget(pick);
    // The captures are copies because title, filter and picked are references to arguments that
    // may be gone by the time the button is clicked. The line's present text is where the file
    // dialog starts.
    connect(pick, &QPushButton::clicked, this, [this, line, title, filter, picked] {
        const QString file = QFileDialog::getOpenFileName(this, title, line->text(), filter);
        // A cancelled dialog returns an empty name; the earlier path is then kept and picked is
        // not called.
        if (file.isEmpty())
            return;
        line->setText(file);
        if (picked)
            picked();
    });
    return line;
}

void TUpdatesPage::Refresh()
{
    m_worker.Run<QList<UpdatePublisher::Published>>(
        QStringLiteral("업데이트 목록을 읽지 못했습니다"),
        [](MakerConnection &maker) { return UpdatePublisher::List(maker); },
        [this](const QList<UpdatePublisher::Published> &list) {
            QList<TableRow> rows;
            // The leading p.id becomes the row's id, which PublishAgain later gets from CurrentId.
            // The last column is filled just for updates marked current.
            for (const UpdatePublisher::Published &p : list)
                rows << TableRow{p.id,
                                 {QString::number(p.id), UpdatePublisher::KindText(p.kind),
                                  p.version, When(p.registered), QString::number(p.bytes),
                                  p.current ? QStringLiteral("현재") : QString()}};
            SetRows(m_view, m_published, rows);
        });
}

void TUpdatesPage::ReadPackage()
{
    // The path is copied here, as the task may not read the field from the worker's thread. The
    // copy also lets the answer be matched to its question.
    const QString path = m_package->text();
    if (path.trimmed().isEmpty())
        return;
    // The task needs no connection and ignores it, but going through the worker keeps reading the
    // file off the window's thread.
    m_worker.Run<PackageProgram::Found>(
        QStringLiteral("패키지를 읽지 못했습니다"),
        [path](MakerConnection &) { return PackageProgram::ReadFile(path); },
        [this, path](const PackageProgram::Found &found) {
            // Suppose a.run is picked, then b.run before the first answer arrives. The field now
            // says b.run, so the answer for a.run is dropped and cannot overwrite the version or
            // kind.
            if (m_package->text() != path)
                return; // another package was chosen meanwhile
            m_version->setText(found.version);
            // findData turns the kind into an item index: "OrvixChair" is kind 2 at index 1, and
            // any other program name counts as kind 1 at index 0.
            const int kind = m_kind->findData(found.program == QLatin1String("OrvixChair") ? 2 : 1);
            m_kind->setCurrentIndex(kind);
            emit message(QStringLiteral("패키지의 프로그램: %1, 버전 %2")
                             .arg(found.program, found.version.isEmpty() ? QStringLiteral("없음")
                                                                         : found.version));
        });
}

void TUpdatesPage::Publish()
{
    // The form is read here, on the window's thread, and the task gets copies. Editing a field
    // while the task runs therefore does not change what is published.
    const QString kind = m_kind->currentData().toString();
    const QString version = m_version->text().trimmed();
    const QString secretKey = m_secretKey->text();
    const QString package = m_package->text();
    m_worker.Run<QString>(
        QStringLiteral("업데이트를 등록하지 못했습니다"),
        [kind, version, secretKey, package](MakerConnection &maker) {
            // Sign is evaluated before Store is entered, so if signing throws, nothing is stored.
            return UpdatePublisher::Store(maker,
                                          UpdatePublisher::Sign(kind, version, secretKey, package));
        },
        [this](const QString &told) {
            emit message(told);
            Refresh();
        });
}

void TUpdatesPage::PublishAgain()
{
    const int id = CurrentId(m_view);
    // 0 means no row is selected, so nothing is sent to the worker.
    if (id == 0) {
        emit message(QStringLiteral("다시 등록할 업데이트를 고르십시오."));
        return;
    }
    m_worker.Run<QString>(
        QStringLiteral("업데이트 %1 을(를) 다시 등록하지 못했습니다").arg(id),
        [id](MakerConnection &maker) { return UpdatePublisher::PublishAgain(maker, id); },
        [this](const QString &told) {
            emit message(told);
            Refresh();
        });
}

} // namespace admin

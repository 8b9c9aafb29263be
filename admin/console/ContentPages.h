#pragma once
// The console's tabs over the content work of core/admin/: the content library and its
// groups, each clinic's two playlists, its timed items, the advert pictures and the reports.
// Each button hands one task to the worker; the answer fills the tab's list.
class QWidget;
class TMakerWorker;

namespace admin {

class TListPage;

TListPage *NewContentPage(TMakerWorker &worker, QWidget *parent);
TListPage *NewPlaylistPage(TMakerWorker &worker, QWidget *parent);
TListPage *NewSchedulePage(TMakerWorker &worker, QWidget *parent);
TListPage *NewAdvertPage(TMakerWorker &worker, QWidget *parent);
// Its list holds the report's CSV lines, one a row.
TListPage *NewReportPage(TMakerWorker &worker, QWidget *parent);

} // namespace admin

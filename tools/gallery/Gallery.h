#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class TevLayoutGroup;
class TevLayOutControl;

// One gallery window: the same content built twice, in the standard layout
// on the left and in the large layout on the right.
struct TGalleryPage
{
    QString Name;
    std::function<void(TevLayOutControl*)> Build;
    QSize MinimumSize{1000, 500}; // of the whole window
};

QList<TGalleryPage> GalleryPages();
// The data views (tree list, pivot grid, chart) over the demo bureau's data.
QList<TGalleryPage> GalleryViewPages();
// The data editors on a demo database made on first use.
TGalleryPage GalleryDataPage();
// The grid views on the same database.
TGalleryPage GalleryGridPage();
TGalleryPage GalleryGroupedGridPage();

// The demo database: a temporary SQLite file of a station's people and
// units, made once, on first use, under this connection name.
extern const QString GalleryConnection;
bool MakeDemoDatabase();
std::unique_ptr<QWidget> MakeGalleryWindow(const TGalleryPage& page);

// The dialogs, built but not run: name and a maker.
struct TGalleryDialog
{
    QString Name;
    std::function<std::unique_ptr<QWidget>()> Make;
};
QList<TGalleryDialog> GalleryDialogs();

// A window with a button per dialog that runs it modally.
std::unique_ptr<QWidget> MakeDialogLauncher();

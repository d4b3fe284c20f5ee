/*
 * Wraps the print preview dialog around a report. Every repaint of the preview runs the report's
 * Print on the preview's printer. A Save as PDF action is added to the dialog's toolbar, and the
 * report's preview options are applied once the window is shown.
 */
#include "platform/report/frxPreview.h"

#include <QAction>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintPreviewWidget>
#include <QToolBar>

#include "platform/report/frxReport.h"

TfrxPreviewForm::TfrxPreviewForm(TfrxReport* report, QWidget* parent)
    : QPrintPreviewDialog(parent), FReport(report), FPreview(findChild<QPrintPreviewWidget*>())
{
    setWindowTitle(tr("Preview"));
    // Errors from Print are shown as a warning here, so they do not leave the signal handler.
    connect(this, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) {
        // FReport is a QPointer, so a report deleted while the dialog is open makes this a no-op.
        if (!FReport)
            return;
        try {
            FReport->Print(*printer);
        } catch (const Exception& error) {
            QMessageBox::warning(this, windowTitle(), error.Message());
        }
    });
    // The action is only created when a toolbar is found. It is also the only way AskAndSave is
    // reached, so FSaveAction is set whenever AskAndSave runs.
    if (auto* toolBar = findChild<QToolBar*>()) {
        FSaveAction = new QAction(tr("Save as PDF..."), this);
        toolBar->addSeparator();
        toolBar->addAction(FSaveAction);
        connect(FSaveAction, &QAction::triggered, this, &TfrxPreviewForm::AskAndSave);
    }
}

void TfrxPreviewForm::showEvent(QShowEvent* event)
{
    // The base class is shown first, so the zoom is applied to a preview that is already visible.
    QPrintPreviewDialog::showEvent(event);
    if (!FReport || !FPreview)
        return;
    const TfrxPreviewOptions& options = FReport->PreviewOptions;
    if (options.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    switch (options.ZoomMode) {
    case zmPageWidth:
        FPreview->fitToWidth();
        break;
    case zmWholePage:
        FPreview->fitInView();
        break;
    case zmManyPages:
        FPreview->setAllPagesViewMode();
        break;
    case zmDefault:
        FPreview->setZoomFactor(options.Zoom);
        break;
    }
}

void TfrxPreviewForm::AskAndSave()
{
    const QString fileName =
        QFileDialog::getSaveFileName(this, FSaveAction->text(), QString(), tr("PDF files (*.pdf)"));
    // A cancelled dialog gives an empty name, and nothing is written.
    if (!fileName.isEmpty())
        SaveToPDF(fileName);
}

bool TfrxPreviewForm::SaveToPDF(const QString& fileName)
{
    if (!FReport)
        return false;
    try {
        FReport->ExportToPDF(fileName);
        return true;
    } catch (const Exception& error) {
        QMessageBox::warning(this, windowTitle(), error.Message());
        return false;
    }
}

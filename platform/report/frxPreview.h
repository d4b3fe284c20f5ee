#pragma once

#include <QPointer>
#include <QPrintPreviewDialog>

class QPrintPreviewWidget;
class TfrxReport;

// The preview window of a prepared report: page navigation, zoom and print
// come with the print preview; it adds saving as PDF and applies the
// report's preview options (maximised, zoom mode) when shown.
class TfrxPreviewForm : public QPrintPreviewDialog
{
    Q_OBJECT
public:
    explicit TfrxPreviewForm(TfrxReport* report, QWidget* parent = nullptr);

    QPrintPreviewWidget* PreviewWidget() const { return FPreview; }
    // Writes the report to that file; false (with a message box) when it
    // cannot be written.
    bool SaveToPDF(const QString& fileName);
    QAction* SaveAction() const { return FSaveAction; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void AskAndSave();

    QPointer<TfrxReport> FReport;
    QPrintPreviewWidget* FPreview;
    QAction* FSaveAction = nullptr;
};

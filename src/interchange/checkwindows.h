#pragma once

// The two windows that show what crosses to the accounting program before it goes: the import's
// preview before its commit, and the activities that look wrong before an export writes anything.

#include "interchange/exportcheck.h"
#include "interchange/importpreview.h"

#include <QAbstractItemModel>
#include <QDialog>

#include <array>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTreeView;

// The preview's entries, list by list: a row per list (its counts) with a row per entry under it.
class ImportPreviewModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ImportPreviewModel(const interchange::ImportPreview& preview, QObject* parent = nullptr);
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const interchange::ImportPreview& preview_;
};

// Before an import commits: what it changed, list by list. Commit keeps it, Cancel rolls it back.
// The check box turns the preview off for the imports after this one.
class ImportPreviewWindow : public QDialog {
    Q_OBJECT
public:
    explicit ImportPreviewWindow(const interchange::ImportPreview& preview, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QTreeView* Tree1 = nullptr;
    QCheckBox* Check1 = nullptr;
    std::array<QPushButton*, 2> Button{}; // Commit, Cancel

private:
    ImportPreviewModel model_;
};

// Before an export writes anything: the activities that look wrong and why.
class ExportCheckWindow : public QDialog {
    Q_OBJECT
public:
    enum Answer { ExportAnyway, GoBack, Cancel };
    ExportCheckWindow(const interchange::ExportCheck& check, size_t activityCount, QWidget* parent = nullptr);
    Answer ReturnVal = Cancel;

    QLabel* Label1 = nullptr;
    QTableWidget* Grid1 = nullptr;
    std::array<QPushButton*, 3> Button{}; // Export Anyway, Go Back to the Log, Cancel
};

// Runs the check over the activities about to be exported. Nothing looks wrong: ExportAnyway at
// once, nothing shown. Otherwise the window answers; on GoBack the Time Activity Log is asked to
// show exactly those activities once the caller's dialog has closed.
ExportCheckWindow::Answer CheckBeforeExport(const std::vector<interchange::ExportActivity>& rows,
                                            QWidget* parent);

#pragma once
// Step 2(c): the file systems the search found; the one picked is completed
// (an inferred FAT one gets its FAT copies looked for) and its properties
// shown; Next scans it (Step 3), Back forgets the search.
#include "wizard/step_dialog.h"

#include <functional>

class CFolderTreeCtrl;
class QLabel;
class QTreeWidgetItem;

class ExhaustivePartitionInfo : public StepDialog {
    Q_OBJECT
public:
    explicit ExhaustivePartitionInfo(QWidget* parent = nullptr);

    CFolderTreeCtrl* Tree() const { return m_tree; }
    // The value of property row `row` (0 name, 1 size, 2 start, 3 end).
    QString Value(int row) const;
    // The scan of the chosen file system in Step 3, modal (tests replace it).
    std::function<void()> runScan;

protected:
    void OnNext() override;
    void OnBack() override;
    void OnCommand(int command) override;
    // The close box leaves the program, after its question, as in Step 2.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void OnItem(QTreeWidgetItem* item);

    CFolderTreeCtrl* m_tree = nullptr;
    QLabel* m_values[4] = {};
    bool m_nothingFound = false;
};

#pragma once
// Step 2: the partitions of the source chosen in Step 1, the properties of
// the one selected (with a pie chart for the disk and drive views), the
// "Search Exhaustive" box, and Next to the scan.
#include "partitions/step2_logic.h"
#include "wizard/step_dialog.h"

#include <functional>

class CFolderTreeCtrl;
class CPieChart;
class QCheckBox;
class QLabel;
class QTreeWidgetItem;

class PartitionInfo : public StepDialog {
    Q_OBJECT
public:
    explicit PartitionInfo(QWidget* parent = nullptr);

    CFolderTreeCtrl* Tree() const { return m_tree; }
    QCheckBox* SearchExhaustive() const { return m_exhaustive; }
    CPieChart* Chart() const { return m_chart; }
    const Step2View& View() const { return m_view; }
    // Runs the scan step, or Step 2(a), modally (tests replace them).
    std::function<void()> runScan;
    std::function<void()> runStep2a;
    std::function<void()> runStep2c;  // a loaded log's search

protected:
    void OnNext() override;
    void OnBack() override;
    void OnCommand(int command) override;
    void LoadLog();
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void showEvent(QShowEvent* event) override;

private:
    void FillTree();
    void OnItem(QTreeWidgetItem* item);
    void Show(const Step2View& view);
    bool ConfirmExit();

    CFolderTreeCtrl* m_tree = nullptr;
    QLabel* m_heading = nullptr;
    static constexpr int kRows = 5;  // the fifth: a GPT partition's name
    QLabel* m_captions[kRows] = {};
    QLabel* m_values[kRows] = {};
    CPieChart* m_chart = nullptr;
    QCheckBox* m_exhaustive = nullptr;
    Step2View m_view;
};

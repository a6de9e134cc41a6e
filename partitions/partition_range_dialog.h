#pragma once
// Step 2(a): the sector range and file system of the job, by hand; Next
// runs the lost-file-system search (Step 3) and then Step 2(c).
#include "partitions/partition_range.h"
#include "wizard/step_dialog.h"

#include <functional>

class CFolderTreeCtrl;
class QComboBox;
class QLineEdit;

class PartitionRange : public StepDialog {
    Q_OBJECT
public:
    explicit PartitionRange(QWidget* parent = nullptr);

    QLineEdit* StartField() const { return m_start; }
    QLineEdit* EndField() const { return m_end; }
    QComboBox* FileSystem() const { return m_fileSystem; }
    // The search in Step 3 (true when it finished: not left with Back), then
    // Step 2(c), each modal (tests replace them).
    std::function<bool()> runSearch;
    std::function<void()> runStep2c;
    // Raw Recovery's and Disk Imaging's Step 2(b), modal.
    std::function<void()> runRawChoice;
    std::function<void()> runImageCreation;

protected:
    void OnNext() override;
    void OnBack() override;
    void OnCommand(int command) override;
    // The close box leaves the program, after its question, as in Step 2.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    CFolderTreeCtrl* m_tree = nullptr;
    QLineEdit* m_start = nullptr;
    QLineEdit* m_end = nullptr;
    QComboBox* m_fileSystem = nullptr;
    bool m_typedRange = false;
};

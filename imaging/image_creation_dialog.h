#pragma once
// Step 2(b) of Disk Imaging: where the copy goes (a disk, or image files in
// a folder); Next checks it and runs the copy (Step 3).
#include "imaging/image_creation.h"
#include "wizard/step_dialog.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class ImageCreation : public StepDialog {
    Q_OBJECT
public:
    explicit ImageCreation(QWidget* parent = nullptr);

    QComboBox* TypeList() const { return m_type; }
    QComboBox* DiskList() const { return m_disks; }
    QLineEdit* PathField() const { return m_path; }
    QCheckBox* Multifile() const { return m_multifile; }
    QCheckBox* Resume() const { return m_resume; }
    // Step 3, modal (tests replace it).
    std::function<void()> runImaging;

protected:
    void OnNext() override;
    void OnBack() override;
    void OnCommand(int command) override;
    // The close box leaves the program, after its question.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ShowType();
    void ShowDisk();
    void ShowResume();

    std::vector<DestinationDisk> m_destinations;
    QComboBox* m_type = nullptr;
    QLabel* m_destinationLabel = nullptr;
    QComboBox* m_disks = nullptr;
    QLineEdit* m_path = nullptr;
    QPushButton* m_browse = nullptr;
    QCheckBox* m_multifile = nullptr;
    QCheckBox* m_resume = nullptr;
    bool m_resumeOffered = false;
    QLabel* m_info[4] = {};
    QLabel* m_infoLabels[4] = {};
};

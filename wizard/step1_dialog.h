#pragma once
// Step 1 of every mode: the source tree on the left, the information panel
// of the item pointed at on the right. DesktopRecovery serves Quick Scan and
// Exhaustive Scan, ImageRecovery Disk Imaging, RawRecovery Raw Recovery.
#include "sectors/device_enumeration.h"
#include "sectors/source_tree.h"
#include "wizard/step1_next.h"
#include "wizard/step_dialog.h"

#include <functional>
#include <memory>

namespace platform {
class DiskMonitor;
}

class CFolderTreeCtrl;
class QTreeWidget;
class QTreeWidgetItem;

// An image the program was started with (a raw image file, or an image
// set's folder): the Step 1 of the scans lists it under "Select Image",
// chosen.
void SetStartImage(const std::string& path);

class Step1Dialog : public StepDialog {
    Q_OBJECT
public:
    Step1Dialog(Step1Kind kind, QWidget* parent = nullptr);
    ~Step1Dialog() override;

    CFolderTreeCtrl* Tree() const { return m_tree; }
    QTreeWidget* Panel() const { return m_panel; }
    // The tree items, found by their built-in texts.
    QTreeWidgetItem* FixedItem(const char* text) const;
    // Builds the tree and lists the devices (done once, when first shown).
    void BuildSourceTree();
    // Lists the drives and disks again (a disk was plugged in or taken
    // out); the choice stays when its item is still listed. While Step 1
    // is hidden or a box is open over it, this waits until it shows again.
    void RefreshDevices();

    // The folder and file choosers (tests put their own in place).
    std::function<QString()> chooseImageFolder;
    std::function<QString()> chooseImageFile;
    // Runs Step 2 modally (tests replace it).
    std::function<void()> runStep2;

protected:
    void OnNext() override;
    void OnBack() override;
    void OnCommand(int command) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void OnPicked(QTreeWidgetItem* item);
    void OnStepped(QTreeWidgetItem* item);
    void BrowseImageFolder();
    void PickStartImage();
    void BrowseImageFile();
    void ShowPanel(const SourcePanelChoice& choice);
    void ShowPanel(const InfoPanel& panel);
    void ResetToSelectDisk();
    void ReplaceChildren(QTreeWidgetItem* parent, const std::vector<std::string>& texts, SourceItemKind kind,
                         const char* icon);
    void WatchDisks();
    SourceItemKind KindOf(QTreeWidgetItem* item) const;
    QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const QString& text, SourceItemKind kind, const char* icon);
    // Asks before the program ends (Disk Imaging); true: close.
    bool ConfirmClose();

    Step1Kind m_kind;
    CFolderTreeCtrl* m_tree = nullptr;
    QTreeWidget* m_panel = nullptr;
    bool m_built = false;
    bool m_refreshPending = false;
    std::unique_ptr<platform::DiskMonitor> m_monitor;
};

class DesktopRecovery : public Step1Dialog {
    Q_OBJECT
public:
    // exhaustive: the Step 1 of Exhaustive Scan, else of Quick Scan.
    explicit DesktopRecovery(bool exhaustive, QWidget* parent = nullptr)
        : Step1Dialog(exhaustive ? Step1Kind::ExhaustiveScan : Step1Kind::QuickScan, parent) {}
};

class ImageRecovery : public Step1Dialog {
    Q_OBJECT
public:
    explicit ImageRecovery(QWidget* parent = nullptr) : Step1Dialog(Step1Kind::DiskImaging, parent) {}
};

class RawRecovery : public Step1Dialog {
    Q_OBJECT
public:
    explicit RawRecovery(QWidget* parent = nullptr) : Step1Dialog(Step1Kind::RawRecovery, parent) {}
};

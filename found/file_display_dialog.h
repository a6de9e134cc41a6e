#pragma once
// Step 4: what the scan found, as a folder tree and a list of the shown
// folder's contents, with check boxes for saving, the summary, and Save.
#include "found/folder_tree.h"
#include "wizard/step_dialog.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QLabel;
class QListView;
class QStackedWidget;
class QProgressBar;
class QAbstractButton;
class QTextBrowser;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

class FileDisplay : public StepDialog {
    Q_OBJECT
public:
    explicit FileDisplay(QWidget* parent = nullptr);
    ~FileDisplay() override;

    QTreeWidget* Tree() const { return m_tree; }
    QTreeWidget* List() const { return m_list; }
    // The list's rows as icons (Large and Small Icons).
    QListView* Icons() const { return m_icons; }
    FolderTree& Folders() { return *m_folders; }
    // The folder tree is put together on a worker thread and shown in
    // batches under a progress bar; true once every folder is in the tree and
    // the root's contents are listed. Until then the panes and Save wait.
    bool TreeReady() const { return m_treeReady; }
    // Shows the contents of a tree node in the list.
    void ShowFolder(size_t node);
    // Save: the destination dialog of the saving run (tests replace it).
    std::function<void()> startSaving;
    // The user chose the Exhaustive Scan: Step 3 runs again in that mode.
    bool ExhaustiveRequested() const { return m_exhaustive; }

protected:
    void OnNext() override {}
    void OnBack() override;
    void OnCommand(int command) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    // The Exhaustive Scan hint, once Step 4 is on screen (its box belongs to it).
    void showEvent(QShowEvent* event) override;

private:
    void BuildTree();
    void InsertTreeItems();
    void FinishTree();
    void StopBuildingTree();
    void Save();
    void ShowView(int command);
    void OnTreeChanged(QTreeWidgetItem* item);
    void OnListChanged(QTreeWidgetItem* row);
    void OnListOpened(QTreeWidgetItem* row);
    void OpenFolder(size_t node);
    void OpenFile(size_t index);
    void Search();
    void SyncTreeChecks();
    size_t NodeOfRow(QTreeWidgetItem* row) const;
    void FillList();
    void Rename();
    void RenameFolder(size_t node, QTreeWidgetItem* item);
    bool ClearOnLeaving();

    std::unique_ptr<FolderTree> m_folders;
    std::unique_ptr<FolderTree> m_builtTree;  // the worker's result, until taken
    std::thread m_builder;
    std::atomic<bool> m_built{false};
    QTimer* m_building = nullptr;
    QProgressBar* m_buildBar = nullptr;
    std::vector<size_t> m_depth;             // shown depth of each inserted node
    bool m_treeReady = false;
    std::vector<QTreeWidgetItem*> m_items;  // tree item of each node
    QTreeWidget* m_tree = nullptr;
    QTreeWidget* m_list = nullptr;
    QListView* m_icons = nullptr;
    QStackedWidget* m_views = nullptr;  // the list, or its icons
    QTextBrowser* m_summary = nullptr;
    QLabel* m_current = nullptr;
    QAbstractButton* m_save = nullptr;
    size_t m_shown = 0;
    bool m_updating = false;
    bool m_exhaustive = false;
    bool m_hintPending = false;
};

#pragma once
// Search File(s), opened from Step 4: finds folders and files of the Step 4
// tree by name pattern, deletion, date and size, and lists them with the
// last found first. Ticking a row ticks the item as Step 4 does; a folder
// opens in Step 4, a file with its program. The search and Select/Unselect
// All run on worker threads that the dialog pauses to ask and stops
// cooperatively.
#include "found/folder_tree.h"
#include "found/found_item_search.h"

#include <QDialog>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeView;
class SearchResultModel;

// What Step 4 does for the dialog.
struct FileSearchHost {
    std::function<void()> ticksChanged;           // the tree's boxes and the list follow the store
    std::function<void(size_t node)> openFolder;  // select, expand and list a tree folder
    std::function<void(size_t file)> openFile;    // open a store file with its program
};

class FILE_SEARCH : public QDialog {
    Q_OBJECT
public:
    FILE_SEARCH(FolderTree& tree, const std::string& fileSystemName, FileSearchHost host, QWidget* parent = nullptr);
    ~FILE_SEARCH() override;

    QTreeView* Results() const { return m_results; }
    QPushButton* StartButton() const { return m_start; }
    QCheckBox* SelectAllBox() const { return m_selectAll; }
    // The filters as the controls give them now.
    SearchFilter Filter() const;
    bool Busy() const { return m_searching || m_selecting; }
    // The match a result row shows.
    SearchHit HitOfRow(int row) const;

protected:
    void reject() override;

private:
    void BuildControls();
    void BuildNameAndType(QGridLayout* grid);
    void BuildDateAndSize(QGridLayout* grid);
    void BuildResultList();
    void BuildButtons(QHBoxLayout* bottom);
    void OnStart();
    void StartSearch();
    void TakeFound();
    void ListFound();
    void FinishSearch();
    void OnRowTicked(int row, bool tick);
    void OnSelectAll();
    void FinishSelecting();
    void Open(int row);
    // Pauses the running work and asks `question`; Yes stops it.
    bool AskToStop(const char* question);
    void StopWork();

    FolderTree& m_tree;
    std::string m_fileSystemName;
    FileSearchHost m_host;

    QLineEdit* m_pattern = nullptr;
    QCheckBox* m_type = nullptr;
    QButtonGroup* m_deleted = nullptr;
    QCheckBox* m_date = nullptr;
    QComboBox* m_dateColumn = nullptr;
    QComboBox* m_day[2] = {};
    QComboBox* m_month[2] = {};
    QComboBox* m_year[2] = {};
    QCheckBox* m_size = nullptr;
    QLineEdit* m_sizeFrom = nullptr;
    QLineEdit* m_sizeTo = nullptr;
    QComboBox* m_unit = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_cancel = nullptr;
    QTreeView* m_results = nullptr;
    SearchResultModel* m_model = nullptr;
    QCheckBox* m_selectAll = nullptr;
    QLabel* m_wait = nullptr;
    QLabel* m_count = nullptr;
    QTimer* m_poll = nullptr;

    JobControl m_control;
    std::thread m_worker;
    bool m_searching = false, m_selecting = false;
    std::atomic<bool> m_workerDone{false};
    std::mutex m_foundMutex;
    std::vector<SearchHit> m_found;  // matches not yet listed
};

#pragma once
// The dialogs of a saving run: the destination (SavingPath), the size
// calculation (FileSize) and the progress of the run (SavingDlg).
#include "found/folder_tree.h"
#include "widgets/pictures.h"

#include <QDialog>
#include <atomic>
#include <thread>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

class SavingPath : public QDialog {
    Q_OBJECT
public:
    SavingPath(FolderTree& tree, QWidget* parent = nullptr);
    // Raw Recovery's: it only records the folder in theSavingRun.destination
    // (empty when cancelled).
    explicit SavingPath(QWidget* parent);
    QLineEdit* PathEdit() const { return m_path; }
    // OK: checks the destination, counts, asks about free space, saves.
    void OnOk();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SavingPath(FolderTree* tree, QWidget* parent);
    FolderTree* m_tree;  // none in Raw Recovery
    QLineEdit* m_path = nullptr;
    CBackgroundPicture m_background{"\\MsgBox.bmp"};
};

class FileSize : public QDialog {
    Q_OBJECT
public:
    FileSize(FolderTree& tree, QWidget* parent = nullptr);
    ~FileSize() override;
    // Escape and the close box ask the Stop question, as Stop does.
    void reject() override;

private:
    void Poll();
    void OnStop();

    FolderTree& m_tree;
    std::thread m_worker;
    std::atomic<bool> m_stop{false}, m_done{false};
    QLabel* m_count = nullptr;
    QLabel* m_size = nullptr;
    QPushButton* m_stopButton = nullptr;
};

class SavingDlg : public QDialog {
    Q_OBJECT
public:
    SavingDlg(FolderTree& tree, QWidget* parent = nullptr);
    ~SavingDlg() override;
    QProgressBar* Overall() const { return m_overall; }
    // Escape and the close box ask the Stop question, as Stop does.
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Poll();
    void OnPause();
    void OnStop();
    void OnDetails();
    // Tells the worker to leave and waits for it (its questions answered so
    // that it can).
    void StopWorker();

    FolderTree& m_tree;
    std::thread m_worker;
    std::atomic<bool> m_done{false};
    QLabel* m_values[6] = {};
    QLabel* m_labels[6] = {};
    QProgressBar* m_current = nullptr;
    QProgressBar* m_overall = nullptr;
    QPushButton* m_pause = nullptr;
    QPushButton* m_details = nullptr;
    QTimer* m_timer = nullptr;
    int64_t m_pausedAt = 0;
    CBackgroundPicture m_background{"\\sample1c.bmp"};
};

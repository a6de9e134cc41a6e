#pragma once
// Step 2(b) of Raw Recovery: the 28 file types to tick; Next asks for the
// destination and runs the search (Step 3).
#include "wizard/step_dialog.h"

#include <functional>

class QTableWidget;

class RawDefaultExtension : public StepDialog {
    Q_OBJECT
public:
    explicit RawDefaultExtension(QWidget* parent = nullptr);

    QTableWidget* Extensions() const { return m_list; }
    // The destination dialog (true when a folder was given) and Step 3,
    // each modal (tests replace them).
    std::function<bool()> askDestination;
    std::function<void()> runSearch;

protected:
    void OnNext() override;
    void OnBack() override;
    void OnCommand(int command) override;
    // The close box leaves the program, after its question.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Escape goes back as Back does (the job mode included).
    void reject() override;

private:
    QTableWidget* m_list = nullptr;
};

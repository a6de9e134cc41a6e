#pragma once
// The menu bars of the front page and of the step dialogs. Each item carries
// its command number; choosing it calls the owner's handler with that number.
// Bar A serves the front page and every step; bar B, Step 2(b) of Disk
// Imaging.
#include "wizard/menu_commands.h"

#include <QMenuBar>
#include <functional>
#include <initializer_list>
#include <map>
#include <vector>

class QAction;

class CMenuBar : public QMenuBar {
    Q_OBJECT
public:
    CMenuBar(MenuBarKind kind, std::function<void(int)> onCommand, QWidget* parent = nullptr);

    QAction* Item(int command) const;
    // Every item's command, in menu order.
    const std::vector<int>& Commands() const { return m_order; }
    void Gray(std::initializer_list<int> commands);
    // Grays every item but these.
    void GrayAllBut(std::initializer_list<int> commands);

private:
    void BuildA();
    void BuildB();
    QAction* Add(QMenu* menu, const char* text, int command);
    QMenu* AddReportMenu(QMenu* log, const char* title, const char* clearHistoryText);
    void AddViewItems(QMenu* view, const char* smallIconsText);

    std::vector<int> m_order;

    std::map<int, QAction*> m_items;
    std::function<void(int)> m_onCommand;
};

// The commands the front page and the Step 1 dialogs gray when they open.
extern const std::initializer_list<int> kStep1GrayedCommands;

// What the front page and the Step 1 dialogs do with the commands they
// handle: Exit (with its question), the four report commands, the two report
// folders, Help and About Us. Other commands do nothing.
void HandleStep1Command(int command, QWidget* owner);

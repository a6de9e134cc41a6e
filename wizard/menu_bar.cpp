/*
 * Builds one of two menu bar layouts and maps commands to their items. Every item goes through
 * Add. Add translates its text, records the item under its command and in menu order, and connects
 * it to the owner's callback with that command. Gray and GrayAllBut then change items by command
 * number. HandleStep1Command carries out the commands that the front page and the Step 1 dialogs
 * share.
 */
#include "wizard/menu_bar.h"

#include "app/help_dialog.h"
#include "app/log_path_dialog.h"
#include "app/prompt.h"
#include "app/report.h"
#include "wizard/about_dialog.h"

#include <QAction>
#include <QActionGroup>
#include <algorithm>

const std::initializer_list<int> kStep1GrayedCommands = {
    kCmdRecoverSelected, kCmdSearch, kCmdRename, kCmdExhaustiveScan, kCmdSaveLog,
    kCmdLoadLog, kCmdSavingFilter, kCmdLargeIcons, kCmdDetails, kCmdSmallIcons};

// The kind picks the layout. onCommand receives the command number of every item chosen from this
// bar.
CMenuBar::CMenuBar(MenuBarKind kind, std::function<void(int)> onCommand, QWidget* parent)
    : QMenuBar(parent), m_onCommand(std::move(onCommand)) {
    if (kind == MenuBarKind::A) BuildA();
    else BuildB();
}

void CMenuBar::BuildA() {
    QMenu* options = addMenu(tr("&Options"));
    // Texts are passed untranslated. Add runs them through tr.
    Add(options, "Ex&haustive Scan", kCmdExhaustiveScan);
    Add(options, "&Recover Selected\tF5", kCmdRecoverSelected);
    Add(options, "&Search File / Folder\tF3", kCmdSearch);
    Add(options, "R&ename File/Folder\tF2", kCmdRename);
    options->addSeparator();
    Add(options, "E&xit", kCmdExit);

    QMenu* log = addMenu(tr("&Log"));
    Add(log, "&Save Log", kCmdSaveLog);
    Add(log, "L&oad Log", kCmdLoadLog);
    AddReportMenu(log, "&Report", "Clear Recovery &History");

    QMenu* settings = addMenu(tr("&Settings"));
    // The two report-path items sit in a "Log" submenu of Settings.
    QMenu* logPaths = settings->addMenu(tr("Log"));
    Add(logPaths, "&Change &Activity Report Path", kCmdChangeActivityPath);
    Add(logPaths, "Change &Recovery History Path", kCmdChangeRecoveryPath);
    Add(settings, "&Saving Using Filter\tF6", kCmdSavingFilter);

    AddViewItems(addMenu(tr("&View")), "&Small Icons");

    QMenu* support = addMenu(tr("&Support"));
    Add(support, "&Help", kCmdHelp);
    Add(support, "&About Us", kCmdAboutUs);
}

void CMenuBar::BuildB() {
    QMenu* options = addMenu(tr("Options"));
    Add(options, "Recover &Selected", kCmdRecoverSelectedB);
    Add(options, "Recover &Deleted Files", kCmdRecoverDeleted);
    Add(options, "E&xit", kCmdExit);

    QMenu* log = addMenu(tr("&Log"));
    Add(log, "&Save Log", kCmdSaveLog);
    Add(log, "L&oad Log", kCmdLoadLog);
    AddReportMenu(log, "Report", "Clear Recovery H&istory");

    QMenu* settings = addMenu(tr("&Settings"));
    QMenu* general = settings->addMenu(tr("General"));
    Add(general, "&Retry Bad Sector", kCmdRetryBadSector);
    Add(general, "Read &Group of Sectors", kCmdReadGroup);
    Add(settings, "&Saving", kCmdSavingFilter);

    QMenu* view = addMenu(tr("&View"));
    Add(view, "&Toolbar", kCmdToolbar);
    AddViewItems(view, "Small Icons");
    Add(view, "L&anguage", kCmdLanguage);
    Add(view, "T&ool Tip", kCmdToolTip);

    QMenu* support = addMenu(tr("&Support"));
    Add(support, "&Help", kCmdHelp);
    Add(support, "&About Us", kCmdAboutUs);
}

// Both bars build the same four report items. Only the submenu's title and the mnemonic of the
// clear-history text differ.
QMenu* CMenuBar::AddReportMenu(QMenu* log, const char* title, const char* clearHistoryText) {
    QMenu* report = log->addMenu(tr(title));
    Add(report, "&Activity Report", kCmdActivityReport);
    Add(report, "Recovery &History", kCmdRecoveryHistory);
    Add(report, "&Clear Activity Report", kCmdClearActivityReport);
    Add(report, clearHistoryText, kCmdClearRecoveryHistory);
    return report;
}

// One view at a time: the items are a choice, Details to begin with.
void CMenuBar::AddViewItems(QMenu* view, const char* smallIconsText) {
    // The group is owned by the view menu. A QActionGroup is exclusive by default, so checking one
    // view unchecks the others.
    auto* views = new QActionGroup(view);
    for (auto [text, command] : {std::pair{"Large I&cons", kCmdLargeIcons}, std::pair{"&Details", kCmdDetails},
                                 std::pair{smallIconsText, kCmdSmallIcons}}) {
        QAction* item = Add(view, text, command);
        item->setCheckable(true);
        item->setChecked(command == kCmdDetails);
        views->addAction(item);
    }
}

// If one command were added twice, m_items would keep only the last item while m_order would list
// the command twice. Each command is added once per bar here.
QAction* CMenuBar::Add(QMenu* menu, const char* text, int command) {
    QAction* item = menu->addAction(tr(text));
    item->setData(command);
    // The connection's context is this bar, so it is dropped when the bar is destroyed.
    connect(item, &QAction::triggered, this, [this, command] { m_onCommand(command); });
    m_items[command] = item;
    m_order.push_back(command);
    return item;
}

// Returns null for a command this bar lacks, such as kCmdExhaustiveScan on bar B.
QAction* CMenuBar::Item(int command) const {
    auto it = m_items.find(command);
    return it == m_items.end() ? nullptr : it->second;
}

// Commands this bar lacks are skipped. Gray only disables; it never enables anything.
void CMenuBar::Gray(std::initializer_list<int> commands) {
    for (int command : commands)
        if (QAction* item = Item(command)) item->setEnabled(false);
}

// Listed commands are enabled and every other item is disabled, so calling it also re-enables what
// Gray had disabled. The menus themselves are not touched.
void CMenuBar::GrayAllBut(std::initializer_list<int> commands) {
    for (auto& [command, item] : m_items)
        item->setEnabled(std::find(commands.begin(), commands.end(), command) != commands.end());
}

void HandleStep1Command(int command, QWidget* owner) {
    switch (command) {
        case kCmdExit:
            // The program exits only if the user answers yes.
            if (AskQuestion("Are you sure you want to exit")) ExitProgram();
            break;
        case kCmdActivityReport: ViewReport(kActivityReport); break;
        case kCmdRecoveryHistory: ViewReport(kRecoveryHistory); break;
        case kCmdClearActivityReport: ClearReport(kActivityReport); break;
        case kCmdClearRecoveryHistory: ClearReport(kRecoveryHistory); break;
        case kCmdChangeActivityPath: ChangeReportFolder(kActivityReport, owner); break;
        case kCmdChangeRecoveryPath: ChangeReportFolder(kRecoveryHistory, owner); break;
        case kCmdHelp: OpenHelp(); break;
        case kCmdAboutUs: ShowAboutBox(owner); break;
        default: break;
    }
}

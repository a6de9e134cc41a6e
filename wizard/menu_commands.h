#pragma once
// The command numbers of the menu items, shared by every step dialog.
enum MenuCommand : int {
    kCmdExhaustiveScan = 32774,
    kCmdExit = 32775,
    kCmdSaveLog = 32776,
    kCmdLoadLog = 32777,
    kCmdActivityReport = 32779,
    kCmdRecoveryHistory = 32780,
    kCmdClearActivityReport = 32781,
    kCmdChangeActivityPath = 32784,
    kCmdSavingFilter = 32785,
    kCmdChangeRecoveryPath = 32806,
    kCmdHelp = 32804,
    kCmdAboutUs = 32805,
    kCmdRecoverSelected = 32807,
    kCmdSearch = 32810,
    kCmdClearRecoveryHistory = 32811,
    kCmdRename = 32812,
    kCmdLargeIcons = 32787,
    kCmdSmallIcons = 59410,
    kCmdDetails = 59411,
    // Menu bar B only; no dialog handles them.
    kCmdRecoverSelectedB = 32771,
    kCmdRecoverDeleted = 32773,
    kCmdRetryBadSector = 32782,
    kCmdReadGroup = 32783,
    kCmdToolbar = 59392,
    kCmdLanguage = 32792,
    kCmdToolTip = 32793,
};

// Bar A: the front page and every step; bar B: Step 2(b) of Disk Imaging.
enum class MenuBarKind { A, B };

/*
 * The front page: four picture buttons in a 2×2 grid. Each one hides the page, runs its mode's
 * Step 1 through runStep and shows the page again when that returns. An event filter on the
 * buttons swaps the hint text as keyboard focus moves. The background comes from a cached picture
 * painted under the widgets. Right-clicking the page offers the About box.
 */
#include "wizard/selection_recovery_dialog.h"

#include "app/help_dialog.h"
#include "app/recovery_job.h"
#include "widgets/hide_for_next_step.h"
#include "widgets/picture_button.h"
#include "wizard/about_dialog.h"
#include "wizard/menu_bar.h"
#include "wizard/step1_dialog.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QMenu>
#include <QSplashScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// tooltip is translated and becomes the button's tooltip, which ModeButton matches.
// exhaustiveChosen is copied into the job when the mode is chosen.
struct Mode {
    const char* picture;
    const char* highlighted;
    const char* tooltip;
    int exhaustiveChosen;
};

// The order is relied on. Indices 0 and 1 open the desktop step (1 with the exhaustive flag), 2
// opens the image step and 3 the raw step. The grid places i at row i/2 and column i%2.
const Mode kModes[] = {
    {"\\QuickScan.bmp", "\\QuickScanA.bmp", "Quick Scan", 0},
    {"\\ExhaustiveScan.bmp", "\\ExhaustiveScanA.bmp", "Exhaustive Scan", 1},
    {"\\ImageCreation.bmp", "\\ImageCreationA.bmp", "Disk Imaging", 0},
    {"\\RawRecovery.bmp", "\\RawRecoveryA.bmp", "Raw Recovery", 1},
};

const char kHint[] = "Select the Recovery Mode";
const char kQuickScanHint[] = "Select Quick Scan Mode for Deleted Files & folders";

}  // namespace

CSelectionRecovery::CSelectionRecovery(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromStdString(theJob.productTitle));
    // No "?" button in the title bar, and a minimise button, because this dialog is the main
    // window.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    // Bar A. Its commands go straight to the handler shared with Step 1.
    m_menu = new CMenuBar(MenuBarKind::A, [this](int command) { HandleStep1Command(command, this); }, this);
    m_menu->Gray(kStep1GrayedCommands);

    auto* logo = new QLabel(this);
    logo->setPixmap(LoadPicture("\\Logo.bmp"));
    auto* title = new QLabel(tr("<span style='font-size:20pt; font-weight:600; color:white'>Vornix</span>"
                                "<br><span style='color:#cfe0f6'>Data recovery for FAT and NTFS disks</span>"),
                             this);
    auto* header = new QHBoxLayout;
    header->addWidget(logo);
    header->addSpacing(8);
    header->addWidget(title, 1);

    auto* grid = new QGridLayout;
    grid->setSpacing(22);
    for (int i = 0; i < 4; ++i) {
        const Mode& mode = kModes[i];
        auto* button = new CPictureButton(mode.picture, mode.highlighted, tr(mode.tooltip), this);
        connect(button, &QAbstractButton::clicked, this, [this, i] { OnMode(i); });
        // The filter watches focus on each button for the hint text.
        button->installEventFilter(this);
        grid->addWidget(button, i / 2, i % 2);
        m_modes.append(button);
    }

    m_hint = new QLabel(tr(kHint), this);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setAccessibleDescription(tr("Hint"));  // its name is its text
    QFont hintFont("vardana", 10);
    hintFont.setBold(true);
    m_hint->setFont(hintFont);  // a missing family falls back to the desktop's font
    m_hint->setForegroundRole(QPalette::Link);  // blue on a light theme, the theme's own on a dark one

    auto* help = new CPictureButton("\\Help.bmp", "\\Help-A.bmp", tr("Help"), this);
    connect(help, &QAbstractButton::clicked, this, [] { OpenHelp(); });
    // F1 opens help as well as the Help button does.
    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    connect(f1, &QShortcut::activated, this, [] { OpenHelp(); });
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(help);
    bottom->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(m_menu);
    layout->setContentsMargins(28, 12, 28, 16);
    layout->addLayout(header);
    layout->addSpacing(34);
    layout->addLayout(grid);
    layout->addSpacing(12);
    layout->addWidget(m_hint);
    layout->addStretch(1);
    layout->addLayout(bottom);

    // The default runs the step modally, so OnMode waits until the step closes.
    runStep = [](QDialog& step) { step.exec(); };
    resize(600, 590);
}

// Compares with the tooltip as set, which is the translated text. Returns null when no button
// matches.
CPictureButton* CSelectionRecovery::ModeButton(const QString& tooltip) const {
    for (CPictureButton* button : m_modes)
        if (button->toolTip() == tooltip) return button;
    return nullptr;
}

void CSelectionRecovery::ShowSplash() {
    // The splash deletes itself when closed. The timer uses the splash as its context, so it is
    // dropped if the splash closes sooner.
    auto* splash = new QSplashScreen(LoadPicture("\\FrontV.bmp"));
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();
    QTimer::singleShot(1500, splash, &QWidget::close);
}

void CSelectionRecovery::OnMode(int mode) {
    // Set before the step is built, so the step sees the choice.
    theJob.exhaustiveChosen = kModes[mode].exhaustiveChosen;
    HideForNextStep(this);
    if (mode <= 1) {
        // Quick Scan and Exhaustive Scan share one step class; mode 1 passes true.
        DesktopRecovery step(mode == 1, this);
        runStep(step);
    } else if (mode == 2) {
        ImageRecovery step(this);
        runStep(step);
    } else {
        RawRecovery step(this);
        runStep(step);
    }
    // A step may have changed the job's window title. It is reset to the product title before the
    // page shows again.
    theJob.windowTitle = theJob.productTitle;
    show();
}

bool CSelectionRecovery::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // Only focus entering the first button (Quick Scan) shows its own hint. Any focus leaving,
        // or entering another mode button, restores the general hint. The event is still passed on
        // to the base class.
        bool quick = event->type() == QEvent::FocusIn && watched == m_modes.first();
        m_hint->setText(tr(quick ? kQuickScanHint : kHint));
    }
    return QDialog::eventFilter(watched, event);
}

void CSelectionRecovery::paintEvent(QPaintEvent* event) {
    // The background is painted before the base class paints, so it stays under everything.
    m_background.Paint(this);
    QDialog::paintEvent(event);
}

// The window manager owns the title bar's system menu on Linux: "About
// Vornix" is offered in the page's own context menu instead.
void CSelectionRecovery::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addSeparator();
    menu.addAction(tr("&About Vornix"), this, [this] { ShowAboutBox(this); });
    menu.exec(event->globalPos());
}

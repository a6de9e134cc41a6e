/*
 * Builds the shared wizard frame: a menu bar whose commands go to the virtual OnCommand, a header
 * of banner and four tool pictures, a stretching content layout, the instruction label, and Help,
 * Back and Next buttons wired to OpenHelp, OnBack and OnNext. Subclasses fill Content() and may
 * call MakeToolButton afterwards to swap an offered tool picture for a clickable button. That
 * lookup relies on each tool label carrying its tool name as its object name. The background
 * picture is painted under the standard dialog painting.
 */
#include "wizard/step_dialog.h"

#include "app/help_dialog.h"
#include "widgets/picture_button.h"
#include "widgets/pictures.h"
#include "wizard/menu_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

namespace {

QLabel* ToolPicture(const char* name, bool active, QWidget* parent) {
    auto* label = new QLabel(parent);
    // For "Settings": "\Settings.bmp" when offered, "\Settings-d.bmp" when greyed, and the label
    // is also disabled then.
    std::string picture = std::string("\\") + name + (active ? ".bmp" : "-d.bmp");
    label->setPixmap(LoadPicture(picture));
    label->setEnabled(active);
    label->setAccessibleName(QString(name));
    return label;
}

}  // namespace

StepDialog::StepDialog(const char* banner, std::initializer_list<const char*> activeTools, QWidget* parent,
                       MenuBarKind menuKind)
    : QDialog(parent) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_menu = new CMenuBar(menuKind, [this](int command) { OnCommand(command); }, this);

    auto* bannerLabel = new QLabel(this);
    bannerLabel->setPixmap(LoadPicture(banner));
    bannerLabel->setAccessibleName(tr("Step"));
    auto* header = m_header = new QHBoxLayout;
    header->addWidget(bannerLabel);
    header->addStretch(1);
    // The four tools always appear in this order; activeTools only decides which are offered,
    // compared by text, so any string with equal text matches.
    for (const char* tool : {"LoadLog", "SaveLog", "Settings", "Search"}) {
        bool active = std::any_of(activeTools.begin(), activeTools.end(),
                                  [tool](const char* t) { return std::string(t) == tool; });
        QLabel* picture = ToolPicture(tool, active, this);
        // MakeToolButton finds the picture by this name.
        picture->setObjectName(tool);
        header->addWidget(picture);
    }

    m_content = new QVBoxLayout;
    m_instruction = new QLabel(this);
    m_instruction->setWordWrap(true);
    m_instruction->setObjectName("instruction");
    m_instruction->setAccessibleDescription(tr("Instruction"));  // its name is its text

    auto* help = m_help = new CPictureButton("\\Help.bmp", "\\Help-A.bmp", tr("Help"), this);
    m_back = new CPictureButton("\\Back.bmp", "\\BackA.bmp", tr("Back"), this);
    m_next = new CPictureButton("\\Next.bmp", "\\NextA.bmp", tr("Next"), this);
    connect(help, &QAbstractButton::clicked, this, [] { OpenHelp(); });
    connect(m_back, &QAbstractButton::clicked, this, [this] { OnBack(); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { OnNext(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help);
    buttons->addStretch(1);
    buttons->addWidget(m_back);
    buttons->addSpacing(8);
    buttons->addWidget(m_next);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(m_menu);
    layout->setContentsMargins(18, 10, 18, 14);
    layout->setSpacing(12);
    layout->addLayout(header);
    layout->addSpacing(6);
    // Stretch 1 gives the content all extra height, while header, instruction and buttons keep
    // their natural size.
    layout->addLayout(m_content, 1);
    layout->addWidget(m_instruction);
    layout->addLayout(buttons);

    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    connect(f1, &QShortcut::activated, this, [this] {
        if (m_help->isEnabled()) OpenHelp();  // a step that greys Help offers no F1 either
    });
    resize(780, 560);
}

void StepDialog::SetInstruction(const QString& text) { m_instruction->setText(text); }

CPictureButton* StepDialog::MakeToolButton(const char* tool, const QString& tooltip) {
    // Searches direct children only, which is where the constructor put the tool labels.
    auto* picture = findChild<QLabel*>(tool, Qt::FindDirectChildrenOnly);
    std::string name = std::string("\\") + tool;
    auto* button = new CPictureButton((name + ".bmp").c_str(), (name + "-A.bmp").c_str(), tooltip, this);
    // replaceWidget hands back the layout item that held the picture, which the caller owns. The
    // picture widget itself is then deleted separately, and the button takes its place in the
    // header.
    delete m_header->replaceWidget(picture, button);
    delete picture;
    return button;
}

void StepDialog::paintEvent(QPaintEvent* event) {
    // Background first, so the dialog's own painting lands on top.
    m_background.Paint(this);
    QDialog::paintEvent(event);
}

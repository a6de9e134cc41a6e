#include "app/help_dialog.h"

#include <QApplication>
#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Vornix Help"));
    m_browser = new QTextBrowser(this);
    m_browser->setAccessibleName(tr("Help"));
    m_browser->setOpenExternalLinks(false);
    m_browser->document()->setDocumentMargin(16);
    m_browser->setSource(QUrl("qrc:/help/index.html"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    resize(640, 720);
}

HelpWindow* OpenHelp() {
    static QPointer<HelpWindow> window;
    // A window of the dialog in front: a modal step blocks every window but
    // its own, so the help belongs to it (and is read, scrolled and closed
    // while the step waits).
    QWidget* owner = QApplication::activeModalWidget();
    if (!window) {
        window = new HelpWindow(owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
    } else if (window->parentWidget() != owner) {
        window->setParent(owner, window->windowFlags());
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

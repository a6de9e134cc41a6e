/*
 * Shows a modal About box: the logo, then the job's product title, version and a fixed
 * description, then an OK button. The dialog lives on the stack and its labels are its children,
 * so everything is freed when exec returns.
 */
#include "wizard/about_dialog.h"

#include "app/recovery_job.h"
#include "widgets/pictures.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

void ShowAboutBox(QWidget* parent) {
    QDialog box(parent);
    box.setWindowTitle(QObject::tr("About Vornix"));
    auto* logo = new QLabel(&box);
    logo->setPixmap(LoadPicture("\\Logo.bmp"));
    logo->setAlignment(Qt::AlignTop);
    auto* text = new QLabel(&box);
    // The title and version are HTML-escaped because the label renders the string as rich text.
    text->setText(QString("<b style='font-size:15pt'>%1</b><br>%2<br><br>"
                          "Recovers files and folders from FAT and NTFS disks,<br>partitions and image files.")
                      .arg(QString::fromStdString(theJob.productTitle).toHtmlEscaped(),
                           QString::fromStdString(theJob.versionText).toHtmlEscaped()));
    text->setAccessibleDescription(QObject::tr("About"));  // its name is its text
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->setSpacing(18);
    row->addWidget(logo);
    row->addWidget(text, 1);
    auto* layout = new QVBoxLayout(&box);
    layout->setContentsMargins(22, 22, 22, 14);
    layout->addLayout(row);
    layout->addWidget(buttons);
    // The dialog takes the size of its contents and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    box.exec();
}

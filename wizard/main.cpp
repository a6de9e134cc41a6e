// vornix: the recovery wizard. The front page runs modally as the main
// window; when it closes, the program ends.
//   vornix [IMAGE]   IMAGE: a raw image file or an image set's folder, chosen in Step 1
#include "platform/time_convert.h"
#include "wizard/step1_dialog.h"
#include "wizard/wizard_main.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QIcon>
#include <cstdio>

int main(int argc, char** argv) {
    platform::PinLocalTimeZone();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Vornix");
    QApplication::setApplicationVersion(VORNIX_VERSION);
    QGuiApplication::setDesktopFileName("org.vornix.Vornix");
    QApplication::setWindowIcon(QIcon(":/pictures/Logo.svg"));

    QCommandLineParser arguments;
    arguments.setApplicationDescription("Recovers deleted files and lost partitions from FAT and NTFS disks, "
                                        "partitions and image files.");
    arguments.addHelpOption();
    arguments.addVersionOption();
    arguments.addPositionalArgument("IMAGE", "a raw image file or an image set's folder, chosen in Step 1");
    arguments.process(app);
    QStringList images = arguments.positionalArguments();
    if (images.size() > 1) {
        std::fprintf(stderr, "vornix: one IMAGE at the most\n");
        return 2;
    }
    if (!images.isEmpty()) {
        QFileInfo image(images.first());
        if (!image.exists()) {
            std::fprintf(stderr, "vornix: %s: no such file or folder\n", qPrintable(images.first()));
            return 2;
        }
        SetStartImage(image.absoluteFilePath().toStdString());
    }
    return RunWizard();
}

// The saving options dialog and the Replace and Error Writing Destination boxes.
#include "app/installation.h"
#include "app/recovery_job.h"
#include "saving/replace_dialog.h"
#include "saving/settings_dialog.h"
#include "support/scripted_prompt.h"
#include "support/temp_folder.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <fstream>

namespace {

// Tests the saving options dialog, its texts from the language data file, and the Replace and
// Error Writing Destination boxes. Settings writes into the global theSavingOptions as soon as
// each control changes, so init resets it before every test. Only Cancel restores the options, and
// only Apply keeps them. Named finds a child widget of any type by accessible name, and modal
// boxes are answered by a singleShot queued before exec().
template <typename Widget>
Widget* Named(QWidget* parent, const QString& name) {
    for (Widget* w : parent->findChildren<Widget*>())
        if (w->accessibleName() == name) return w;
    return nullptr;
}

}  // namespace

class SavingDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { theSavingOptions = SavingOptions(); }

    void optionsChangeAsTheControlsAreUsedAndCancelRestoresThem() {
        // ScriptedPrompt records the messages the dialog raises instead of showing them, so the
        // refusal from OnAdd can be read back.
        ScriptedPrompt prompt;
        {
            Settings dialog;
            Named<QRadioButton>(&dialog, "Save Deleted Files Only")->click();
            Named<QRadioButton>(&dialog, "Contiguous")->click();
            // The radio button changes theSavingOptions at once, before any Apply or OK.
            QCOMPARE(int(theSavingOptions.deleted), int(DeletedFilter::Only));
            dialog.RangeChoice()->setCurrentIndex(1);  // Created
            dialog.DateList(0)->setCurrentIndex(30);     // Earlier 31 03 2005
            dialog.DateList(1)->setCurrentIndex(2);
            dialog.DateList(2)->setCurrentIndex(35);
            dialog.DateList(3)->setCurrentIndex(0);      // After 01 03 2005
            dialog.DateList(4)->setCurrentIndex(2);
            dialog.DateList(5)->setCurrentIndex(35);
            // The six lists are the day, month and year of the Earlier date, then of the After
            // date. Day index 30 gives 31, month index 2 gives 3, and year index 35 gives 2005.
            QCOMPARE(theSavingOptions.ranges[1], (DateRange{31, 3, 2005, 1, 3, 2005}));
            // A five-letter extension is refused with a message and nothing is added. A valid one
            // is added, and the edit is cleared for the next entry.
            dialog.ExtensionEdit()->setText("jpegx");
            dialog.OnAdd();
            QCOMPARE(prompt.messages.back(), std::string("Extension should not exceed more than 4 characters."));
            dialog.ExtensionEdit()->setText("doc");
            dialog.OnAdd();
            QCOMPARE(dialog.Extensions()->count(), 1);
            QVERIFY(dialog.ExtensionEdit()->text().isEmpty());
            // Cancel must undo every change made while the dialog was open. The closing brace
            // destroys the dialog before the checks below.
            Named<QPushButton>(&dialog, "Cancel")->click();
        }
        QCOMPARE(int(theSavingOptions.deleted), int(DeletedFilter::Include));
        QCOMPARE(theSavingOptions.ranges[1], DateRange{});
        QVERIFY(theSavingOptions.extensions.empty());

        Settings again;
        Named<QRadioButton>(&again, "Save All File(s)")->click();
        // Apply keeps the change in theSavingOptions.
        Named<QPushButton>(&again, "Apply")->click();
        QCOMPARE(int(theSavingOptions.filesToSave), int(FilesToSave::All));
    }

    void textsComeFromTheLanguageDataFile() {
        IsolatedSettings settings;
        // The language file is written before the dialog is built. Each line holds a number, a tab
        // and the text that replaces a default.
        std::ofstream(EnsureInstallationFolder() + "/EnglishW.dat")
            << "76\tMit gel\xC3\xB6schten Dateien\n79\tDatum\n80\tFr\xC3\xBCher : \n91\t&Hinzuf\xC3\xBCgen\n";
        Settings dialog;
        // Controls are still found by accessible name, which follows the new text without the &
        // mnemonic marker.
        QVERIFY(Named<QRadioButton>(&dialog, "Mit gelöschten Dateien"));
        QVERIFY(Named<QPushButton>(&dialog, "Hinzufügen"));
        QStringList titles, labels;
        for (QGroupBox* box : dialog.findChildren<QGroupBox*>()) titles << box->title();
        for (QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
        QVERIFY(titles.contains("Datum") && titles.contains("Saving Mode"));  // what the file lacks stays
        QVERIFY(labels.contains("Früher : ") && labels.contains("After   : "));
    }

    void defaultDatesSwitchARangeOff() {
        Settings dialog;
        // Index 10 sets a non-zero field in range 0. Index 60 counts as a default date and clears
        // the whole range back to DateRange{}.
        dialog.DateList(2)->setCurrentIndex(10);
        QVERIFY(theSavingOptions.ranges[0][2] != 0);
        dialog.DateList(2)->setCurrentIndex(60);
        QCOMPARE(theSavingOptions.ranges[0], DateRange{});
    }

    void replaceAndWriteErrorAnswers_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("choice");
        QTest::newRow("yes") << "Yes" << int(ReplaceChoice::Yes);
        QTest::newRow("no to all") << "No to All" << int(ReplaceChoice::NoToAll);
        QTest::newRow("rename all") << "Rename All" << int(ReplaceChoice::RenameAll);
    }

    void replaceAndWriteErrorAnswers() {
        QFETCH(QString, button);
        QFETCH(int, choice);
        // Each of Replace1's buttons leaves its own ReplaceChoice in Choice().
        Replace1 box;
        QCOMPARE(box.windowTitle(), QString("Replace"));
        QTimer::singleShot(0, [&] { Named<QPushButton>(&box, button)->click(); });
        box.exec();
        QCOMPARE(int(box.Choice()), choice);

        FileCreation error;
        QCOMPARE(error.windowTitle(), QString("Error Writing Destination"));
        // Escape on the write-error box counts as Skip.
        QTimer::singleShot(0, [&] { QTest::keyClick(&error, Qt::Key_Escape); });
        error.exec();
        QCOMPARE(int(error.Choice()), int(WriteErrorChoice::Skip));
    }

    void replaceCloseBoxMeansNo() {
        Replace1 box;
        // reject(), which is what the close box does, leaves the choice at No.
        QTimer::singleShot(0, [&] { box.reject(); });
        box.exec();
        QCOMPARE(int(box.Choice()), int(ReplaceChoice::No));
    }
};

QTEST_MAIN(SavingDialogsTest)
#include "saving_dialogs_test.moc"

// The real wizard, from its front page (RunWizard, as the program runs it),
// driven as a user does: Quick Scan, Step 1, Step 2, Step 3, Step 4, tick,
// Save, destination, the result; then Back all the way to the front page
// and a second scan in the same process, Help from a step, and the front
// page closed. A dialog test checks one dialog; this one checks the road.
#include "app/help_dialog.h"
#include "found/scan_log_commands.h"
#include "support/temp_folder.h"
#include "widgets/folder_tree_ctrl.h"
#include "wizard/wizard_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <deque>
#include <fstream>
#include <functional>

namespace {

// Each step of the wizard runs modally, so the step in front is the active modal widget.
QWidget* Modal() { return QApplication::activeModalWidget(); }

// Finds a control of the step in front by accessible name: null while no modal widget is shown or
// it is hidden, and a hidden control never matches; of several matches the first that findChildren
// returns wins.
template <typename Widget>
Widget* Named(const QString& name) {
    QWidget* modal = Modal();
    if (!modal || !modal->isVisible()) return nullptr;
    for (Widget* w : modal->findChildren<Widget*>())
        if (w->accessibleName() == name && w->isVisible()) return w;
    return nullptr;
}

// A disabled button counts as absent, so a ready check on a button waits until it can really be
// pressed.
QAbstractButton* ButtonNamed(const QString& name) {
    QAbstractButton* button = Named<QAbstractButton>(name);
    return button && button->isEnabled() ? button : nullptr;
}

// The item of a tree of the modal step, by its text, anywhere in the tree.
QTreeWidgetItem* ItemOf(QTreeWidget* tree, const QString& text) {
    // A null tree gives null, so ItemOf(Named(...)) is simply false while the step is not yet in
    // front.
    if (!tree) return nullptr;
    // MatchRecursive searches every level, not only the top; of equal texts the first found is
    // taken.
    QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// As the mouse does it: the button takes the focus, then it is pressed.
void Press(const QString& name) { QTest::mouseClick(ButtonNamed(name), Qt::LeftButton); }

void ClickItem(QTreeWidget* tree, QTreeWidgetItem* item) {
    // visualItemRect is in viewport coordinates and is only inside the viewport once the item is
    // scrolled into view, so the click lands on the item.
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

// True when any child of the modal step, visible or not, has an accessible name or a text property
// that begins with `text`; a message's opening words are enough.
bool ModalSays(const QString& text) {
    QWidget* modal = Modal();
    if (!modal || !modal->isVisible()) return false;
    for (QWidget* w : modal->findChildren<QWidget*>())
        if (w->accessibleName().startsWith(text) || w->property("text").toString().startsWith(text)) return true;
    return false;
}

// Steps of a user: each waits until what it needs is on screen, then acts.
class User {
public:
    // Steps run strictly in the order queued; `what` is kept as a pointer, so it must be a string
    // that lives as long as the queue, as the literals here do.
    void Then(std::function<bool()> ready, std::function<void()> act, const char* what) {
        m_steps.push_back({std::move(ready), std::move(act), what});
    }
    // Must be called before RunWizard: RunWizard blocks in the steps' modal loops, and this timer,
    // ticking every 25 ms inside them, is what drives the user.
    void Start() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // Once the queue is empty the timer keeps ticking but does nothing.
            if (m_steps.empty()) return;
            if (!m_steps.front().ready()) {
                // A road that stops is a failure: say where, and end the test.
                if (m_clock.elapsed() > 30000) {
                    QWidget* modal = Modal();
                    // Before failing, every visible top-level window is listed with its class,
                    // title and modality.
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (w->isVisible())
                            qWarning("visible: %s \"%s\" modal %d", w->metaObject()->className(),
                                     qPrintable(w->windowTitle()), int(w->isModal()));
                    qFatal("the wizard stopped: waiting for \"%s\" with \"%s\" (%s) in front", m_steps.front().what,
                           modal ? qPrintable(modal->windowTitle()) : "nothing",
                           modal ? modal->metaObject()->className() : "-");
                }
                return;
            }
            // Copied before pop_front, which destroys the front step.
            Step step = m_steps.front();
            m_steps.pop_front();
            m_clock.restart();
            // Each act runs from an event of its own: an act that opens a
            // modal step stays in it, and this timer must go on meanwhile.
            QTimer::singleShot(0, step.act);
        });
        m_clock.start();
        m_timer.start(25);
    }
    bool Finished() const { return m_steps.empty(); }
    QString Waiting() const { return m_steps.empty() ? QString() : m_steps.front().what; }

private:
    // A ready check polled each tick, the act run once it holds, and a description for failure
    // messages.
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
        const char* what;
    };
    std::deque<Step> m_steps;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

// The program's settings and reports in `folder`; `disks` its only disks, no drives.
void UseDisks(const TempFolder& folder, const std::string& disks) {
    // Settings, config and the log that one test reads back all go under the temporary folder;
    // each call overwrites the previous values, so a test sees only its own disks.
    qputenv("VORNIX_DATA_DIR", QByteArray::fromStdString(folder / "data"));
    qputenv("VORNIX_CONFIG_DIR", QByteArray::fromStdString(folder / "config"));
    qputenv("VORNIX_DISKS", QByteArray::fromStdString(disks));
    qputenv("VORNIX_DRIVES", "");
}

// Queues, without running, the road from the front page's Quick Scan to Step 4 with `partition` of
// Disk0 chosen and Step 4's hint dismissed.
void ScanToStep4(User& user, const QString& partition) {
    user.Then([] { return ButtonNamed("Quick Scan"); }, [] { Press("Quick Scan"); }, "front page");
    user.Then([] { return ItemOf(Named<QTreeWidget>("Source"), "Disk0"); },
              [] { ClickItem(Named<QTreeWidget>("Source"), ItemOf(Named<QTreeWidget>("Source"), "Disk0")); },
              "Step 1: Disk0");
    // Next alone is not enough: the Information panel must show a "Physical Disk Number" row, that
    // is, the details of the clicked Disk0.
    user.Then([] {
                  QTreeWidget* panel = Named<QTreeWidget>("Information");
                  return ButtonNamed("Next") && panel &&
                         !panel->findItems("Physical Disk Number", Qt::MatchStartsWith).isEmpty();
              },
              [] { Press("Next"); }, "Step 1: Next");
    // `partition` is captured by value, because the lambdas run long after this function has
    // returned.
    user.Then([partition] { return ItemOf(Named<QTreeWidget>("Partitions"), partition); },
              [partition] { ClickItem(Named<QTreeWidget>("Partitions"), ItemOf(Named<QTreeWidget>("Partitions"), partition)); },
              "Step 2: partition");
    // Next is pressed once the step shows text beginning with "Partition Type", the chosen
    // partition's details.
    user.Then([] { return ButtonNamed("Next") && ModalSays("Partition Type"); }, [] { Press("Next"); },
              "Step 2: Next");
    user.Then([] { return ModalSays("If you are unable to find"); }, [] { Press("OK"); },
              "Step 4: the hint");
}

// Step 4: Root ticked (once the tree is there), Save, the destination, the result.
void SaveEverythingTo(User& user, const std::string& destination) {
    // The Folders tree is enabled and Save offered once the tree can be ticked; its first
    // top-level item is taken to be Root.
    user.Then([] {
                  QTreeWidget* folders = Named<QTreeWidget>("Folders");
                  return folders && folders->isEnabled() && ButtonNamed("Save");
              },
              [] { Named<QTreeWidget>("Folders")->topLevelItem(0)->setCheckState(0, Qt::Checked); },
              "Step 4: tick Root");
    user.Then([] { return ButtonNamed("Save"); }, [] { Press("Save"); }, "Step 4: Save");
    user.Then([] { return Named<QLineEdit>("Select Saving Path"); },
              [destination] {
                  // The path is typed into the field rather than chosen, and OK accepts it.
                  Named<QLineEdit>("Select Saving Path")->setText(QString::fromStdString(destination));
                  Press("OK");
              },
              "destination");
    user.Then([] { return ModalSays("Saving completed successfully."); }, [] { Press("OK"); }, "the result");
}

// Step 4's Back asks for a confirmation, answered Yes; Step 2 and Step 1 then go back without one,
// leaving the front page in front for the next scan or CloseFrontPage.
void BackToTheFrontPage(User& user) {
    user.Then([] { return Named<QTreeWidget>("Folders") && ButtonNamed("Back"); }, [] { Press("Back"); },
              "Step 4: Back");
    user.Then([] { return ModalSays("Are you sure you want to go back to Step 2"); }, [] { Press("Yes"); },
              "Step 4: Yes");
    user.Then([] { return Named<QTreeWidget>("Partitions") && ButtonNamed("Back"); },
              [] { Press("Back"); },
              "Step 2: Back");
    user.Then([] { return Named<QTreeWidget>("Source") && ButtonNamed("Back"); }, [] { Press("Back"); },
              "Step 1: Back");
}

// From the front page's `mode` through Step 1 (Disk0), Step 2 (the whole
// disk) and Step 2(a) (its range) to the mode's Step 2(b).
void ToStep2b(User& user, const char* mode) {
    // `mode` is the accessible name of a front-page button, such as "Raw Recovery" or "Disk
    // Imaging".
    user.Then([mode] { return ButtonNamed(mode); }, [mode] { Press(mode); }, "front page");
    user.Then([] { return ItemOf(Named<QTreeWidget>("Source"), "Disk0"); },
              [] { ClickItem(Named<QTreeWidget>("Source"), ItemOf(Named<QTreeWidget>("Source"), "Disk0")); },
              "Step 1: Disk0");
    user.Then([] { return ButtonNamed("Next") && Named<QTreeWidget>("Source"); }, [] { Press("Next"); },
              "Step 1: Next");
    // With no partition clicked, Next in Step 2 takes the whole disk.
    user.Then([] { return ButtonNamed("Next") && Named<QTreeWidget>("Partitions"); }, [] { Press("Next"); },
              "Step 2: the whole disk");
    user.Then([] { return Named<QLineEdit>("Starting Range") && ButtonNamed("Next"); }, [] { Press("Next"); },
              "Step 2(a): its range");
}

// Runs the program along the user's road: walked to its end, the program
// ending with 0.
#define WALK_THE_ROAD(user)                                                                   \
    do {                                                                                      \
        (user).Start();                                                                       \
        int code = RunWizard();                                                               \
        QVERIFY2((user).Finished(), qPrintable("stopped waiting for: " + (user).Waiting())); \
        QCOMPARE(code, 0);                                                                    \
    } while (false)

// The front page closed: the program ends.
void CloseFrontPage(User& user) {
    // Only once the front page is in front is it closed; RunWizard then returns, and WALK_THE_ROAD
    // checks its code.
    user.Then([] { return ButtonNamed("Quick Scan"); }, [] { Modal()->close(); }, "front page: close");
}

// Back from a Step 2(b), whose control `step2b` is named so, to the front
// page, step by step, and the front page closed.
template <typename Control>
void BackFromStep2b(User& user, const char* step2b) {
    // `Control` is the type of the Step 2(b) control, so Named finds it only as that type.
    user.Then([step2b] { return Named<Control>(step2b) && ButtonNamed("Back"); }, [] { Press("Back"); },
              "Step 2(b): Back");
    user.Then([] { return Named<QLineEdit>("Starting Range") && ButtonNamed("Back"); }, [] { Press("Back"); },
              "Step 2(a): Back");
    // Queues two steps with one description, Step 2's Partitions tree first and then Step 1's
    // Source tree.
    for (const char* tree : {"Partitions", "Source"})
        user.Then([tree] { return Named<QTreeWidget>(tree) && ButtonNamed("Back"); }, [] { Press("Back"); },
                  "Step 2 and Step 1: Back");
    CloseFrontPage(user);
}

}  // namespace

// Each test queues its whole road first and walks it afterwards, checking the files left behind
// once the program has ended.
class WizardRoadTest : public QObject {
    Q_OBJECT
private slots:
    void aUserScansSavesGoesBackAndScansAgain() {
        TempFolder folder;
        // VORNIX_FIXTURE_DIR is a string literal, joined to the file name at compile time.
        UseDisks(folder, std::string(VORNIX_FIXTURE_DIR "/sample-disk.img"));
        // The folder's operator/ gives a std::string, so paths are built by plain concatenation
        // later.
        std::string destination = folder / "saved";

        User user;
        ScanToStep4(user, "Partition - 2 ( NTFS )");
        SaveEverythingTo(user, destination);
        user.Then([] { return Named<QTreeWidget>("Folders") && ButtonNamed("Help"); }, [] { Press("Help"); },
                  "Step 4: Help");
        // OpenHelp() gives the help window, which is not a step; it is checked and closed
        // directly, not through Modal().
        user.Then([] { return OpenHelp()->isVisible(); }, [] { OpenHelp()->close(); }, "Help: close");
        BackToTheFrontPage(user);
        // The FAT32 partition this time, in the same process after the first scan, to show that
        // going Back leaves a state the wizard can start from again.
        ScanToStep4(user, "Partition - 1 ( FAT32 )");  // again, in the same process
        BackToTheFrontPage(user);
        CloseFrontPage(user);
        WALK_THE_ROAD(user);
        // Root ticked on the NTFS partition: its files, live and deleted, are saved.
        QVERIFY(std::ifstream(destination + "/Documents/Thesis final.doc").good());
        QVERIFY(std::ifstream(destination + "/Scratch/todo.txt").good());
        // The whole log is read as raw bytes, and only the presence of the success message is
        // checked.
        std::ifstream in(folder / "data/Recovery Log.txt", std::ios::binary);
        std::string history((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        QVERIFY(history.find("Saving completed successfully.") != std::string::npos);
    }

    // The same road on a GPT disk, which must also list "Partition - 2 ( NTFS )".
    void aUserScansAGptDisk() {
        TempFolder folder;
        UseDisks(folder, std::string(VORNIX_FIXTURE_DIR "/gpt-disk.img"));
        std::string destination = folder / "saved";

        User user;
        ScanToStep4(user, "Partition - 2 ( NTFS )");
        SaveEverythingTo(user, destination);
        BackToTheFrontPage(user);
        CloseFrontPage(user);
        WALK_THE_ROAD(user);
        QVERIFY(std::ifstream(destination + "/Documents/Thesis final.doc").good());
    }

    void aUserFindsAFileWithF3TicksItAndSavesIt() {
        TempFolder folder;
        UseDisks(folder, std::string(VORNIX_FIXTURE_DIR "/sample-disk.img"));
        std::string destination = folder / "saved";

        User user;
        ScanToStep4(user, "Partition - 2 ( NTFS )");
        // A key goes to the active window (the box of the hint gave it back).
        user.Then([] {
                      QTreeWidget* folders = Named<QTreeWidget>("Folders");
                      if (!folders || !folders->isEnabled()) return false;
                      // This ready check has a side effect: every tick it activates the step until
                      // Qt reports it active, because the key click goes to the active window.
                      Modal()->activateWindow();
                      return QApplication::activeWindow() == Modal();
                  },
                  [] { QTest::keyClick(Named<QTreeWidget>("Folders"), Qt::Key_F3); }, "Step 4: F3");
        user.Then([] { return Named<QLineEdit>("Enter Search String") && ButtonNamed("Start Search"); },
                  [] {
                      // keyClicks types the string one key at a time, as a user would.
                      QTest::keyClicks(Named<QLineEdit>("Enter Search String"), "TODO");
                      Press("Start Search");
                  },
                  "Search: TODO");
        user.Then([] {
                      QLabel* count = Named<QLabel>("Search String Found Count");
                      // The search has ended once exactly one hit is counted and the button reads
                      // "&Start Search".
                      return count && count->text() == "1" && ButtonNamed("Start Search")->text() == "&Start Search";
                  },
                  [] {
                      // Column 0 of the results holds the file name and column 2 its folder; a
                      // failed QCOMPARE here leaves only this lambda, and the failure is recorded
                      // in the test.
                      QAbstractItemModel* results = Named<QTreeView>("Search results")->model();
                      QCOMPARE(results->index(0, 0).data().toString(), QString("todo.txt"));
                      QCOMPARE(results->index(0, 2).data().toString(), QString("Scratch"));
                      results->setData(results->index(0, 0), Qt::Checked, Qt::CheckStateRole);
                      Press("Cancel");
                  },
                  "Search: tick todo.txt, Cancel");
        user.Then([] { return Named<QTreeWidget>("Folders") && ButtonNamed("Save"); }, [] { Press("Save"); },
                  "Step 4: Save");
        user.Then([] { return Named<QLineEdit>("Select Saving Path"); },
                  [destination] {
                      Named<QLineEdit>("Select Saving Path")->setText(QString::fromStdString(destination));
                      Press("OK");
                  },
                  "destination");
        user.Then([] { return ModalSays("Saving completed successfully."); }, [] { Press("OK"); }, "the result");
        BackToTheFrontPage(user);
        CloseFrontPage(user);
        WALK_THE_ROAD(user);
        QVERIFY(std::ifstream(destination + "/Scratch/todo.txt").good());
        QVERIFY(!std::ifstream(destination + "/Documents/Thesis final.doc").good());  // only what was ticked
    }

    void aUserFindsLostPartitionsAndSavesFromThem() {
        TempFolder folder;
        // The sample disk with its partition table wiped.
        std::string disk = folder / "lost.img";
        {
            std::ifstream in(VORNIX_FIXTURE_DIR "/sample-disk.img", std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Bytes 446 to 509 are the four 16-byte entries of the MBR partition table (446 + 4 ×
            // 16 = 510); the two bytes after them stay, so only the entries are lost.
            std::fill(bytes.begin() + 446, bytes.begin() + 510, '\0');
            std::ofstream(disk, std::ios::binary) << bytes;
        }
        UseDisks(folder, disk);
        std::string destination = folder / "saved";

        User user;
        // With no partition table, Exhaustive Scan must search the disk for file systems of the
        // type chosen in Step 2(a).
        user.Then([] { return ButtonNamed("Exhaustive Scan"); }, [] { Press("Exhaustive Scan"); }, "front page");
        user.Then([] { return ItemOf(Named<QTreeWidget>("Source"), "Disk0"); },
                  [] { ClickItem(Named<QTreeWidget>("Source"), ItemOf(Named<QTreeWidget>("Source"), "Disk0")); },
                  "Step 1: Disk0");
        user.Then([] { return ButtonNamed("Next") && Named<QTreeWidget>("Source"); }, [] { Press("Next"); },
                  "Step 1: Next");
        // Search Exhaustive must be enabled before Next, since the whole-disk choice depends on it
        // here.
        user.Then([] {
                      return ButtonNamed("Next") && Named<QTreeWidget>("Partitions") &&
                             ButtonNamed("Search Exhaustive");
                  },
                  [] { Press("Next"); }, "Step 2: the whole disk, Search Exhaustive ticked");
        user.Then([] { return Named<QComboBox>("File System") && ButtonNamed("Next"); },
                  [] {
                      Named<QComboBox>("File System")->setCurrentText("FAT32");
                      Press("Next");
                  },
                  "Step 2(a): FAT32");
        // The found volume is listed as "File System 1 - FAT32" in Step 2(c); Next opens it in
        // Step 4.
        user.Then([] {
                      return ItemOf(Named<QTreeWidget>("File Systems"), "File System 1 - FAT32") && ButtonNamed("Next");
                  },
                  [] { Press("Next"); }, "Step 2(c): the lost FAT32");
        SaveEverythingTo(user, destination);
        // Captures `user` by reference, so it can queue the same two steps twice; Yes here returns
        // to Step 2(c), not to Step 2.
        auto backToStep2c = [&user] {
            user.Then([] { return Named<QTreeWidget>("Folders") && ButtonNamed("Back"); }, [] { Press("Back"); },
                      "Step 4: Back");
            user.Then([] { return ModalSays("Are you sure you want to go back to Step 2"); }, [] { Press("Yes"); },
                      "Step 4: Yes");
        };
        backToStep2c();
        // The same disk searched again for NTFS: its second partition.
        user.Then([] { return Named<QTreeWidget>("File Systems") && ButtonNamed("Back"); }, [] { Press("Back"); },
                  "Step 2(c): Back");
        user.Then([] { return Named<QComboBox>("File System") && ButtonNamed("Next"); },
                  [] {
                      Named<QComboBox>("File System")->setCurrentText("NTFS");
                      Press("Next");
                  },
                  "Step 2(a): NTFS");
        // The NTFS volume is again the first one found, so it too is "File System 1".
        user.Then([] {
                      return ItemOf(Named<QTreeWidget>("File Systems"), "File System 1 - NTFS") && ButtonNamed("Next");
                  },
                  [] { Press("Next"); }, "Step 2(c): the lost NTFS volume");
        std::string ntfsDestination = folder / "saved-ntfs";
        SaveEverythingTo(user, ntfsDestination);
        backToStep2c();
        for (const char* tree : {"File Systems", "Source"}) {  // Step 2(c), then Step 2(a)
            user.Then([tree] { return Named<QTreeWidget>(tree) && ButtonNamed("Back"); }, [] { Press("Back"); },
                      "Step 2(c) and 2(a): Back");
        }
        user.Then([] { return Named<QTreeWidget>("Partitions") && ButtonNamed("Back"); }, [] { Press("Back"); },
                  "Step 2: Back");
        user.Then([] { return Named<QTreeWidget>("Source") && ButtonNamed("Back"); }, [] { Press("Back"); },
                  "Step 1: Back");
        CloseFrontPage(user);
        WALK_THE_ROAD(user);
        // The first two files come from the FAT32 volume, the third from the NTFS one, each in its
        // own destination.
        QVERIFY(std::ifstream(destination + "/Documents/Thesis final.doc").good());
        QVERIFY(std::ifstream(destination + "/Photos/2008 Summer/beach.jpg").good());
        QVERIFY(std::ifstream(ntfsDestination + "/Documents/Letter to the bank.txt").good());
    }

    void aUserCarvesFilesOutOfADiskWithoutAFileSystem() {
        TempFolder folder;
        // Zeros, with a JFIF picture at sector 100 and an HTML page at 200.
        std::string disk = folder / "raw.img";
        // The header is built with an explicit length of 11 because it holds a zero byte; 11 +
        // 1500 + 2 = 1513 bytes, so the picture spans sectors 100, 101 and 102, its footer in the
        // third at bytes 1511 and 1512.
        std::string picture = std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 11) + std::string(1500, 'p') + "\xFF\xD9";
        std::string page = "<html><body>carved</body></html>";
        {
            // 400 sectors of 512 bytes; the picture starts at byte 51200 and the page at 102400,
            // each on a sector boundary.
            std::string bytes(400 * 512, '\0');
            bytes.replace(100 * 512, picture.size(), picture);
            bytes.replace(200 * 512, page.size(), page);
            std::ofstream(disk, std::ios::binary) << bytes;
        }
        UseDisks(folder, disk);
        std::string destination = folder / "carved";

        User user;
        ToStep2b(user, "Raw Recovery");
        user.Then([] { return Named<QTableWidget>("Select Extensions") && ButtonNamed("Next"); },
                  [] {
                      QTableWidget* list = Named<QTableWidget>("Select Extensions");
                      // first() is taken on the found items, so each type name must appear in the
                      // list.
                      for (const char* type : {"HTML", "JPEG"})
                          list->findItems(type, Qt::MatchExactly).first()->setCheckState(Qt::Checked);
                      Press("Next");
                  },
                  "Step 2(b): HTML and JPEG");
        user.Then([] { return Named<QLineEdit>("Select Saving Path"); },
                  [destination] {
                      Named<QLineEdit>("Select Saving Path")->setText(QString::fromStdString(destination));
                      Press("OK");
                  },
                  "destination");
        user.Then([] { return ModalSays("Raw Saving Completed Successfully."); }, [] { Press("OK"); }, "the result");
        BackFromStep2b<QTableWidget>(user, "Select Extensions");
        WALK_THE_ROAD(user);
        // Carved files go into a folder per type, numbered from 0.
        std::ifstream jpeg(destination + "/JPEG/0.JPEG", std::ios::binary);
        std::string carved((std::istreambuf_iterator<char>(jpeg)), std::istreambuf_iterator<char>());
        QCOMPARE(carved.size(), size_t{4 * 512});  // the footer in the third sector, and the sector after it
        // The carved file begins with the whole picture; the bytes after it are the zeros of the
        // sectors read.
        QVERIFY(carved.compare(0, picture.size(), picture) == 0);
        QVERIFY(std::ifstream(destination + "/HTML/0.HTML").good());
    }

    void aUserImagesADiskIntoAnImageSet() {
        TempFolder folder;
        UseDisks(folder, std::string(VORNIX_FIXTURE_DIR "/sample-disk.img"));
        std::string image = folder / "Image.img";

        User user;
        ToStep2b(user, "Disk Imaging");
        user.Then([] { return Named<QComboBox>("Image Creation Type") && ButtonNamed("Next"); },
                  [image] {
                      // "Image" selects image files, written to the path given in the next line.
                      Named<QComboBox>("Image Creation Type")->setCurrentText("Image");
                      Named<QLineEdit>("Destination Image")->setText(QString::fromStdString(image));
                      Press("Next");
                  },
                  "Step 2(b): image files");
        user.Then([] { return ModalSays("Image creation completed successfully."); }, [] { Press("OK"); },
                  "the result");
        // Back in Step 2(b), the image and its map can be taken up: Resume is offered, ticked.
        bool resumeTicked = false;
        // After the first image is made, the same Step 2(b) offers Resume; its state is read, and
        // Next runs the creation again from the existing image and map.
        user.Then([] { return Named<QCheckBox>("Resume") && Named<QCheckBox>("Resume")->isVisible(); },
                  [&resumeTicked] {
                      // `resumeTicked` is captured by reference; it stays valid because
                      // WALK_THE_ROAD runs before this function returns.
                      resumeTicked = Named<QCheckBox>("Resume")->isChecked();
                      Press("Next");
                  },
                  "Step 2(b): Resume");
        user.Then([] { return ModalSays("Image creation completed successfully."); }, [] { Press("OK"); },
                  "the resumed result");
        BackFromStep2b<QComboBox>(user, "Image Creation Type");
        WALK_THE_ROAD(user);
        QVERIFY(resumeTicked);
        // The map is written beside the image as Image.map, and the first piece of the set as
        // Image0.img.
        std::ifstream map(folder / "Image.map");
        std::string mapText((std::istreambuf_iterator<char>(map)), std::istreambuf_iterator<char>());
        QVERIFY(mapText.find("0x00000000  0x04200000  +") != std::string::npos);  // the whole 66 MiB finished
        std::ifstream copy(folder / "Image0.img", std::ios::binary), source(VORNIX_FIXTURE_DIR "/sample-disk.img",
                                                                            std::ios::binary);
        // The piece is compared byte for byte with the whole fixture, so the disk must fit in one
        // piece.
        QVERIFY(std::string((std::istreambuf_iterator<char>(copy)), std::istreambuf_iterator<char>()) ==
                std::string((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>()));
    }

    void aUserSavesAScanLogAndComesBackToIt() {
        TempFolder folder;
        UseDisks(folder, std::string(VORNIX_FIXTURE_DIR "/sample-disk.img"));
        std::string log = folder / "scan";
        // Replaces the file dialog: saving gets the `log` path, loading gets ScanLogPath's path
        // for a Step 4 log of it.
        SetLogPathChooser([log](QWidget*, bool save, LogKind) {
            return QString::fromStdString(save ? log : ScanLogPath(log, LogKind::Step4));
        });

        User user;
        ScanToStep4(user, "Partition - 2 ( NTFS )");
        user.Then([] { return Named<QTreeWidget>("Folders") && Named<QTreeWidget>("Folders")->isEnabled() &&
                              ButtonNamed("Save Log"); },
                  [] { Press("Save Log"); }, "Step 4: Save Log");
        user.Then([] { return Named<QTreeWidget>("Folders") && ButtonNamed("Back"); }, [] { Press("Back"); },
                  "Step 4: Back");
        user.Then([] { return ModalSays("Are you sure you want to go back to Step 2"); }, [] { Press("Yes"); },
                  "Step 4: Yes");
        user.Then([] { return Named<QTreeWidget>("Partitions") && ButtonNamed("Load Log"); },
                  [] { Press("Load Log"); }, "Step 2: Load Log");
        user.Then([] { return ModalSays("If you are unable to find"); }, [] { Press("OK"); }, "Step 4 again: the hint");
        // The Folders tree must contain Documents, so Step 4 was rebuilt from the log, not from a
        // scan.
        user.Then([] { return ItemOf(Named<QTreeWidget>("Folders"), "Documents") && ButtonNamed("Back"); },
                  [] { Press("Back"); }, "Step 4 from the log: Documents, Back");
        user.Then([] { return ModalSays("Are you sure you want to go back to Step 2"); }, [] { Press("Yes"); },
                  "Step 4: Yes");
        for (const char* tree : {"Partitions", "Source"})
            user.Then([tree] { return Named<QTreeWidget>(tree) && ButtonNamed("Back"); }, [] { Press("Back"); },
                      "Step 2 and Step 1: Back");
        CloseFrontPage(user);
        // The road is walked by hand here, not with WALK_THE_ROAD, because the chooser must be
        // reset before a QVERIFY can return early from the test.
        user.Start();

        int code = RunWizard();
        SetLogPathChooser(nullptr);
        QVERIFY2(user.Finished(), qPrintable("stopped waiting for: " + user.Waiting()));
        QCOMPARE(code, 0);
        // The saved log is found in the folder as SCAN.ST4.
        QVERIFY(std::ifstream(folder / "SCAN.ST4").good());
    }
};

// QTEST_MAIN creates the QApplication that RunWizard runs in, then runs each slot in turn.
QTEST_MAIN(WizardRoadTest)
#include "wizard_road_test.moc"

// Search File(s) over a small store: its defaults, the result order, ticking
// as Step 4 ticks, Select/Unselect All, Open, and the stop questions.
#include "found/file_search_dialog.h"
#include "support/scripted_prompt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>
#include <memory>

namespace {

// Finds the first child widget of type Widget whose accessible name matches, so the tests reach
// controls by the names a screen reader hears rather than by object names; it gives nullptr when
// nothing matches.
template <typename Widget>
Widget* Named(QWidget& dialog, const QString& name) {
    for (Widget* w : dialog.findChildren<Widget*>())
        if (w->accessibleName() == name) return w;
    return nullptr;
}

// The display text of one result cell, read through the results view's model; a row or column out
// of range gives an invalid index, whose data converts to an empty string.
QString Cell(FILE_SEARCH& dialog, int row, int column) {
    return dialog.Results()->model()->index(row, column).data().toString();
}

// The search runs while the event loop keeps turning, so this spins the loop until Busy() turns
// false, for at most 10 seconds; a timeout returns false and the QVERIFY around it fails.
bool Finished(FILE_SEARCH& dialog) {
    return QTest::qWaitFor([&] { return !dialog.Busy(); }, 10000);
}

}  // namespace

// QTest runs init() before and cleanup() after every slot, so each test starts on a fresh store,
// tree and dialog.
class FileSearchDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Root: Docs (id 10) holding Old (id 11, deleted); files MyDoc.txt and
    // big.bin in Docs, notes.txt in the root, gone.doc (deleted) in Old.
    void init() {
        // The dialog's questions land in prompt->questions and are answered from prompt->answers,
        // as the stop tests check.
        prompt = std::make_unique<ScriptedPrompt>();
        theStore.ClearFoundItems();
        FoundTimes t{};
        // After the two names come the deleted flag ('n' or 'y'), the parent id and the folder's
        // own id, matching the ids in the comment above.
        theStore.AddFolder("Docs", u"", 'n', 0, 10, 0, t, 0);
        theStore.AddFolder("Old", u"", 'y', 10, 11, 0, t, 0);
        // MyDoc.txt has only a long name and notes.txt only a short one, so a match has to work on
        // either name; the order of these calls fixes the Files() indexes used later (0 is
        // MyDoc.txt, 3 is gone.doc).
        theStore.AddFile("", u"MyDoc.txt", 'n', 2048, 0, 10, 20, 0, t);
        theStore.AddFile("", u"big.bin", 'n', 2049, 0, 10, 21, 0, t);
        theStore.AddFile("notes.txt", u"", 'n', 5, 0, 0, 22, 0, t);
        theStore.AddFile("gone.doc", u"", 'y', 7, 0, 11, 23, 0, t);
        // In the tree, node 0 is the root, Docs is node 1 and Old is node 2, as the ID column and
        // the open test show.
        tree = std::make_unique<FolderTree>(theStore, 0, 0);
        ticksChanged = 0;
        openedFolder = -1;
        // The host callbacks stand in for Step 4: one counts tick notifications, the other records
        // which tree node the dialog asked to open.
        FileSearchHost host;
        host.ticksChanged = [this] { ++ticksChanged; };
        host.openFolder = [this](size_t node) { openedFolder = static_cast<int>(node); };
        dialog = std::make_unique<FILE_SEARCH>(*tree, "FAT16", host);
    }
    // The dialog goes first because it was built over the tree; clearing the store keeps the next
    // test from seeing these items.
    void cleanup() {
        dialog.reset();
        tree.reset();
        theStore.ClearFoundItems();
        prompt.reset();
    }

    void startsWithTheDefaults() {
        QVERIFY(Named<QCheckBox>(*dialog, "Type")->isChecked());
        QVERIFY(Named<QRadioButton>(*dialog, "Include Deleted File(s)")->isChecked());
        QVERIFY(!Named<QCheckBox>(*dialog, "Date")->isChecked());
        QVERIFY(!Named<QComboBox>(*dialog, "From day")->isEnabled());
        SearchFilter filter = dialog->Filter();
        QCOMPARE(filter.from.year, 1970);
        QCOMPARE(filter.to.day, 31);
        QCOMPARE(filter.to.month, 12);
        QCOMPARE(filter.to.year, 2030);
        // A sizeTo of 2 with a unit of 1073741824 bytes puts the default upper size bound at 2
        // GiB.
        QCOMPARE(filter.sizeTo, uint64_t{2});
        QCOMPARE(filter.unit, uint64_t{1073741824});
        QCOMPARE(dialog->StartButton()->text(), QString("&Start Search"));
        // Unticking "Type" disables the options, and the chosen one still applies.
        Named<QRadioButton>(*dialog, "Only Deleted File(s)")->setChecked(true);
        // Only the enabled state of the options follows the box; the Filter() check below shows
        // the chosen option still applies.
        Named<QCheckBox>(*dialog, "Type")->setChecked(false);
        QVERIFY(!Named<QRadioButton>(*dialog, "Only Deleted File(s)")->isEnabled());
        QCOMPARE(dialog->Filter().deleted, DeletedChoice::Only);
    }

    // "o" matches every item except big.bin, so there are 5 rows; they come in reverse order of
    // adding: gone.doc, notes.txt, MyDoc.txt, Old, Docs.
    void listsTheLastFoundFirst() {
        Named<QLineEdit>(*dialog, "Enter Search String")->setText("o");
        dialog->StartButton()->click();
        QVERIFY(Finished(*dialog));
        QCOMPARE(dialog->Results()->model()->rowCount(), 5);  // Docs, Old, MyDoc.txt, notes.txt, gone.doc
        QCOMPARE(Named<QLabel>(*dialog, "Search String Found Count")->text(), QString("5"));
        QCOMPARE(Cell(*dialog, 0, 0), QString("gone.doc"));
        QCOMPARE(Cell(*dialog, 0, 1), QString("Deleted File"));
        QCOMPARE(Cell(*dialog, 0, 2), QString("Docs/Old"));
        QCOMPARE(Cell(*dialog, 1, 2), QString(""));  // notes.txt in the root
        QCOMPARE(Cell(*dialog, 2, 3), QString("2048"));
        QCOMPARE(Cell(*dialog, 4, 0), QString("Docs"));
        QCOMPARE(Cell(*dialog, 4, 3), QString("0"));
        QCOMPARE(Cell(*dialog, 4, 7), QString("1"));  // a folder's ID is its tree item
        // Deleted items are drawn in red, so row 0, gone.doc, is red.
        QCOMPARE(dialog->Results()->model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
        QVERIFY(dialog->SelectAllBox()->isEnabled());
    }

    // "*" matches all six items: rows 0 to 5 are gone.doc, notes.txt, big.bin, MyDoc.txt, Old and
    // Docs.
    void ticksAsStepFourDoes() {
        Named<QLineEdit>(*dialog, "Enter Search String")->setText("*");
        dialog->StartButton()->click();
        QVERIFY(Finished(*dialog));
        QAbstractItemModel* results = dialog->Results()->model();
        // Row 0 is gone.doc, in Old under Docs: the boxes above it tick.
        results->setData(results->index(0, 0), Qt::Checked, Qt::CheckStateRole);
        // Files()[3] is gone.doc, the fourth file added.
        QCOMPARE(theStore.Files()[3].selected, 'y');
        // Ticking a file ticks its ancestor folders, Old (node 2) and Docs (node 1), and tells the
        // host once.
        QVERIFY(tree->Nodes()[2].ticked && tree->Nodes()[1].ticked);
        QCOMPARE(ticksChanged, 1);
        // The Docs folder row (last) ticks its subtree; its files' rows follow.
        int docs = results->rowCount() - 1;
        // docs is row 5, so docs - 2 is row 3, MyDoc.txt, whose check state has to follow the
        // folder.
        results->setData(results->index(docs, 0), Qt::Checked, Qt::CheckStateRole);
        QCOMPARE(theStore.Files()[0].selected, 'y');
        QCOMPARE(results->index(docs - 2, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));  // MyDoc.txt

        // Select All runs like a search, so each click is waited out before the store is read.
        dialog->SelectAllBox()->click();  // ticked: every row
        QVERIFY(Finished(*dialog));
        for (const FoundFile& file : theStore.Files()) QCOMPARE(file.selected, 'y');
        dialog->SelectAllBox()->click();  // unticked: none
        QVERIFY(Finished(*dialog));
        for (const FoundFile& file : theStore.Files()) QCOMPARE(file.selected, 'n');
        QVERIFY(!tree->Nodes()[0].ticked);
        QVERIFY(dialog->StartButton()->isEnabled());
    }

    // Clicking Start while a search runs turns it into the stop question; answering false leaves
    // the search running until it reaches all 6 rows.
    void noToTheStopQuestionLetsTheSearchFinish() {
        Named<QLineEdit>(*dialog, "Enter Search String")->setText("*");
        dialog->StartButton()->click();
        prompt->answers = {false};
        dialog->StartButton()->click();  // "&Stop Search"
        QCOMPARE(prompt->questions, std::vector<std::string>{"Are you sure you want to stop searching ?"});
        QVERIFY(Finished(*dialog));
        QCOMPARE(dialog->Results()->model()->rowCount(), 6);
        QCOMPARE(dialog->StartButton()->text(), QString("&Start Search"));
    }

    // Answering Yes to the Cancel question stops the search but keeps the dialog open; only a
    // Cancel with nothing running closes it.
    void cancelWhileSearchingAsksAndStaysOpen() {
        dialog->show();
        Named<QLineEdit>(*dialog, "Enter Search String")->setText("*");
        dialog->StartButton()->click();
        prompt->answers = {true};
        Named<QPushButton>(*dialog, "Cancel")->click();
        QCOMPARE(prompt->questions, std::vector<std::string>{"Are you sure you want to stop this process"});
        QVERIFY(!dialog->Busy());
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->StartButton()->text(), QString("&Start Search"));
        QVERIFY(dialog->SelectAllBox()->isEnabled());
        Named<QPushButton>(*dialog, "Cancel")->click();  // nothing running: it closes
        QVERIFY(!dialog->isVisible());
    }

    // "old" finds only the Old folder, so the match ignores case; the single click selects the row
    // before the double-click opens node 2 and accepts the dialog.
    void openingAFolderShowsItInStepFourAndCloses() {
        dialog->show();
        Named<QLineEdit>(*dialog, "Enter Search String")->setText("old");
        dialog->StartButton()->click();
        QVERIFY(Finished(*dialog));
        QCOMPARE(dialog->Results()->model()->rowCount(), 1);
        QPoint row = dialog->Results()->visualRect(dialog->Results()->model()->index(0, 1)).center();
        QTest::mouseClick(dialog->Results()->viewport(), Qt::LeftButton, {}, row);
        QTest::mouseDClick(dialog->Results()->viewport(), Qt::LeftButton, {}, row);
        QCOMPARE(openedFolder, 2);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
    }

private:
    // Each member is held by unique_ptr so init() can rebuild it and cleanup() can drop it in a
    // set order.
    std::unique_ptr<ScriptedPrompt> prompt;
    std::unique_ptr<FolderTree> tree;
    std::unique_ptr<FILE_SEARCH> dialog;
    int ticksChanged = 0;
    int openedFolder = -1;
};

// QTEST_MAIN supplies main(), and the moc include compiles the Q_OBJECT code of the test class.
QTEST_MAIN(FileSearchDialogTest)
#include "file_search_dialog_test.moc"

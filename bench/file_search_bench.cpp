// Benchmark: Search File(s) over a store of 2,000,000 files in 200,000
// folders, with the dialog on screen (offscreen platform): the time to the
// first listed rows and to the end, and the longest time the window went
// without handling events (a 10 ms timer measures it), for a pattern that
// takes every item, one that takes 1 name in 26, and then Select All and
// Unselect All over every row.
//   QT_QPA_PLATFORM=offscreen vornix_file_search_bench [FOLDERS FILES]
#include "found/file_search_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>

namespace {

void Build(uint32_t folders, uint32_t files) {
    FoundTimes times{};
    for (uint32_t i = 0; i < folders; ++i)
        theStore.AddFolder("FOLDER" + std::to_string(i), u"", 'n', i / 10, i + 1, 0, times, 0);
    for (uint32_t i = 0; i < files; ++i)
        theStore.AddFile("", u"file name " + std::u16string(1, char16_t('a' + i % 26)) + u".txt", 'n', i, 0,
                         1 + i % folders, 0, 0, times);
}

// Runs `start` and the event loop until `done`; prints the figures.
void Measure(const char* what, FILE_SEARCH& dialog, const std::function<void()>& start,
             const std::function<bool()>& done) {
    QElapsedTimer clock, tick;
    qint64 firstRows = -1, longestStall = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longestStall = std::max(longestStall, tick.restart());
        if (firstRows < 0 && dialog.Results()->model()->rowCount() > 0) firstRows = clock.elapsed();
    });
    clock.start();
    tick.start();
    heartbeat.start(10);
    start();
    longestStall = std::max(longestStall, tick.restart());
    while (!done()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::printf("%-28s rows %9d  first rows %6.3f s  end %6.3f s  longest stall %5.3f s\n", what,
                dialog.Results()->model()->rowCount(), firstRows / 1000.0, clock.elapsed() / 1000.0,
                longestStall / 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    uint32_t folders = argc > 2 ? static_cast<uint32_t>(std::atol(argv[1])) : 200000;
    uint32_t files = argc > 2 ? static_cast<uint32_t>(std::atol(argv[2])) : 2000000;
    Build(folders, files);
    FolderTree tree(theStore, 0, 0);
    FILE_SEARCH dialog(tree, "FAT32", FileSearchHost{});
    dialog.show();
    QLineEdit* pattern = dialog.findChild<QLineEdit*>();
    auto search = [&](const char* what, const char* text) {
        pattern->setText(text);
        Measure(what, dialog, [&] { dialog.StartButton()->click(); }, [&] { return !dialog.Busy(); });
    };
    search("search \"*\" (every item)", "*");
    search("search \"NAME Q\" (1 in 26)", "name q");
    search("search \"*\" again", "*");
    for (const char* what : {"Select All", "Unselect All"})
        Measure(what, dialog, [&] { dialog.SelectAllBox()->click(); }, [&] { return !dialog.Busy(); });
    return 0;
}

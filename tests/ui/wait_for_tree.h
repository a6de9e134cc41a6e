#pragma once
// Step 4 builds its folder tree in the background: a test waits for it
// before it looks at the tree or ticks anything.
#include "found/file_display_dialog.h"

#include <QTest>

inline void WaitForTree(const FileDisplay& step4) {
    if (!QTest::qWaitFor([&] { return step4.TreeReady(); }, 20000)) qFatal("Step 4's folder tree was not built");
}

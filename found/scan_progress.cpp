/*
 * Keeps the texts a running scan shares with its display behind one mutex, and turns a worker's
 * raw numbers into those texts. Each setter and getter takes the mutex. Publish, HideValues and
 * SetValueCaption also raise the version, so the display's polled Snapshot can tell that something
 * changed. Workers report through UpdateScanProgress, which throttles by count and time and then
 * calls ShowScanProgress; that publishes a size with every field, or in mode 'e' the sector plus
 * only the fields that changed. EndQuickScan decides whether a quick scan goes on to Step 4 or
 * hands over to the exhaustive scan.
 */
#include "found/scan_progress.h"

#include "app/prompt.h"
#include "app/recovery_job.h"

#include <cstdio>
#include <strings.h>

// The whole Values set is copied under the lock that Publish holds, so the display gets either all
// of one publish or none of it.
ScanProgress::Values ScanProgress::Snapshot() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values;
}

void ScanProgress::SetStatus(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_status = text;
}

void ScanProgress::SetValueCaption(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.valueCaption = text;
    ++m_values.version;
}

void ScanProgress::SetElapsed(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_elapsed = text;
}

std::string ScanProgress::Elapsed() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_elapsed;
}

std::string ScanProgress::Status() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_status;
}

void ScanProgress::Publish(const std::string* value, const std::string* folders, const std::string* files,
                           const std::string* lastNameShown) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (value) m_values.value = *value;
    if (folders) m_values.folders = *folders;
    if (files) m_values.files = *files;
    if (lastNameShown) m_values.lastName = *lastNameShown;
    m_values.hidden = false;  // the worker writes them only while they are shown
    ++m_values.version;
}

void ScanProgress::HideValues() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.hidden = true;
    ++m_values.version;
}

int ProgressPercent(uint64_t part, uint64_t whole) {
    // Integer percent, capped: part 3 of whole 8 gives 300 / 8 = 37; a part beyond the whole still
    // gives 100; a zero whole gives 100 instead of a division by zero.
    return whole == 0 ? 100 : static_cast<int>(std::min<uint64_t>(part * 100 / whole, 100));
}

std::string FormatScanSize(uint64_t bytes) {
    char text[48];
    // The limit itself still counts as MB: 0x40000000 bytes shows "1024.000 MB", and one byte more
    // shows "1.000 GB".
    if (bytes <= 0x40000000ull) std::snprintf(text, sizeof text, "%.3f MB", bytes / 1048576.0);
    else std::snprintf(text, sizeof text, "%.3f GB", bytes / 1073741824.0);
    return text;
}

void UpdateScanProgress(ScanProgress& progress, uint64_t value, int32_t folders, int32_t files,
                        const std::string& name, int& counter, char mode, bool rawMode) {
    auto now = std::chrono::steady_clock::now();
    // The counter rises on every call, and the update runs once it reaches 1000 or once 250 ms
    // have passed since lastUpdate. Both are reset afterwards, so each limit counts again from
    // this update.
    if (++counter < 1000 && now - progress.lastUpdate < std::chrono::milliseconds(250)) return;
    counter = 0;
    progress.lastUpdate = now;
    ShowScanProgress(progress, value, folders, files, name, mode, rawMode);
}

void ShowScanProgress(ScanProgress& progress, uint64_t value, int32_t folders, int32_t files, const std::string& name,
                      char mode, bool rawMode) {
    // While details are hidden, nothing is published. The exchange takes the single request
    // OnDetails set, so HideValues runs once per hide and not on every call.
    if (progress.detailsHidden) {
        if (progress.hidePending.exchange(false)) progress.HideValues();
        return;
    }
    std::string folderText = std::to_string(folders), fileText = std::to_string(files);
    // Size mode republishes every field each time; raw mode passes null for folders, so that field
    // keeps its old text.
    if (mode != 'e') {
        std::string size = FormatScanSize(value);
        progress.Publish(&size, rawMode ? nullptr : &folderText, &fileText, &name);
        return;
    }
    char sector[64];
    // The current sector is shown against the end of the job's range, e.g. "5000/20000".
    std::snprintf(sector, sizeof sector, "%llu/%llu", static_cast<unsigned long long>(value),
                  static_cast<unsigned long long>(theJob.rangeEnd));
    std::string sectorText = sector;
    // Only changed fields are passed; a null leaves Publish's copy as it was. Names are compared
    // without case, so "A.TXT" after "a.txt" is not sent again. lastFolders is recorded even in
    // raw mode, where folders are never sent.
    bool newFolders = folders != progress.lastFolders, newFiles = files != progress.lastFiles;
    bool newName = strcasecmp(name.c_str(), progress.lastName.c_str()) != 0;
    progress.lastFolders = folders;
    progress.lastFiles = files;
    if (newName) progress.lastName = name;
    progress.Publish(&sectorText, newFolders && !rawMode ? &folderText : nullptr, newFiles ? &fileText : nullptr,
                     newName ? &name : nullptr);
}

ScanEnd EndQuickScan(int32_t itemsFound, ScanProgress& progress) {
    if (itemsFound > 0) {
        // The display's CheckTransitions treats stopRequested on a quick-scan kind as the way to
        // Step 4; this repaint makes it look at once.
        progress.stopRequested = true;
        progress.Repaint();
        return ScanEnd::Found;
    }
    ShowMessage("Switching to Exhaustive Scan for Lost files & folders. This will take long time.");
    return ScanEnd::NothingFound;
}

// vornix-cli list: the disks and logical drives as Step 1 lists them, each
// with the rows of its information panel.
#include "cli/commands.h"
#include "cli/output_text.h"
#include "sectors/device_enumeration.h"
#include "sectors/geometry_cache.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

namespace {

// Text form: the item on its own line, then each panel row indented by two spaces.
void PrintPanel(const std::string& item, const InfoPanel& panel) {
    std::cout << item << '\n';
    for (const std::string& row : panel.rows) std::cout << "  " << row << '\n';
}

// One line per item, with the item and every row escaped by JsonString; the comma is written
// before each row except the first.
void PrintPanelJson(const char* kind, const std::string& item, const InfoPanel& panel) {
    std::cout << "{\"format\":" << kJsonFormat << ",\"kind\":\"" << kind << "\",\"item\":" << JsonString(item)
              << ",\"panel\":[";
    for (size_t i = 0; i < panel.rows.size(); ++i) std::cout << (i ? "," : "") << JsonString(panel.rows[i]);
    std::cout << "]}\n";
}

int List(bool json) {
    SourceDevices devices = EnumerateDevices();
    // Any exitCode of zero or more ends the command with exit code 1 before anything is printed.
    if (devices.exitCode >= 0) {
        std::cerr << "vornix-cli: the settings file cannot be written\n";
        return 1;
    }
    if (!json) std::cout << "Select Disk\n";
    for (const std::string& disk : devices.diskItems) {
        // A disk's panel is looked up by the number that DiskNumberOfName derives from the item
        // text.
        InfoPanel panel = DeviceInfoPanel(DiskNumberOfName(disk), false);
        json ? PrintPanelJson("disk", disk, panel) : PrintPanel(disk, panel);
    }
    if (!json) std::cout << "Select Logical Drive\n";
    for (const std::string& drive : devices.driveItems) {
        bool recognised = false;
        InfoPanel panel = DriveInfoPanel(drive, recognised);
        json ? PrintPanelJson("drive", drive, panel) : PrintPanel(drive, panel);
    }
    return 0;
}

}  // namespace

void AddListCommand(CLI::App& app, Command& run) {
    // The flag lives in a shared_ptr, so the run closure that is set after parsing still owns it
    // once this function has returned.
    auto json = std::make_shared<bool>(false);
    CLI::App* command = app.add_subcommand("list", "the disks and logical drives, as Step 1 lists them");
    command->add_flag("--json", *json, "one JSON object per line (docs/CLI.md)");
    // Parsing only records the work in run; main calls it after the whole command line has parsed.
    command->final_callback([&run, json] { run = [json] { return List(*json); }; });
}

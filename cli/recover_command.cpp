// vornix-cli recover SOURCE (--partition N | --range FIRST END --fs NAME) --dest DIR
//     [--path GLOB]... [--deleted include|exclude|only] [--ext EXT]...
//     [--fat-mode auto|fat1|fat2|contiguous] [--on-clash ask|yes|no|rename]
// Scans as `scan` does, ticks the items whose path matches a pattern (all of
// them without one) and runs the saving walk with the options given, writing
// the Recovery History report. Exit code 0 only on "Saving completed
// successfully.", 130 when Ctrl-C stopped it.
#include "app/prompt.h"
#include "app/recovery_job.h"
#include "app/report.h"
#include "cli/cli_prompt.h"
#include "cli/commands.h"
#include "cli/interrupt.h"
#include "cli/saving_progress_line.h"
#include "cli/scan_source.h"
#include "found/folder_tree.h"
#include "platform/free_space.h"
#include "platform/folders.h"
#include "platform/text_codec.h"
#include "saving/file_extraction.h"
#include "saving/saving_run.h"
#include "sectors/sector_source.h"

#include <CLI/CLI.hpp>
#include <fnmatch.h>
#include <map>
#include <memory>
#include <iostream>

namespace {

struct RecoverOptions {
    std::string destination;
    std::vector<std::string> patterns;
};

bool Matches(const std::vector<std::string>& patterns, const std::string& path) {
    if (patterns.empty()) return true;
    for (const std::string& p : patterns)
        if (fnmatch(p.c_str(), path.c_str(), 0) == 0) return true;
    return false;
}

// Ticks what the patterns name: a folder with everything below it, a file on
// its own, and the folders above a ticked item, so that the walk reaches it.
void TickMatches(FolderTree& tree, const std::vector<std::string>& patterns) {
    const auto& nodes = tree.Nodes();
    std::vector<bool> whole(nodes.size(), false);
    whole[0] = patterns.empty();
    for (size_t i = 1; i < nodes.size(); ++i)
        whole[i] = whole[nodes[i].parent] || Matches(patterns, tree.Path(i));
    // Parents come before their children, so the folders above a ticked one
    // are ticked already: the walk up stops there.
    auto tickUp = [&](size_t node) {
        for (size_t at = node; !tree.Node(at).ticked; at = nodes[at].parent) {
            tree.Node(at).ticked = true;
            if (at == 0) break;
        }
    };
    for (size_t i = 0; i < nodes.size(); ++i) {
        std::string folderPath = whole[i] ? std::string() : tree.Path(i);
        for (uint32_t index : theStore.ChildFiles(tree.FolderId(i))) {
            FoundFile& file = theStore.File(index);
            std::string name = DisplayName(file.shortName, file.longName);
            if (whole[i] || Matches(patterns, folderPath.empty() ? name : folderPath + "/" + name)) {
                file.selected = 'y';
                tickUp(i);
            }
        }
        if (whole[i]) tickUp(i);
    }
}

// The destination dialog's checks: the folder is created when missing.
bool PrepareDestination(const std::string& path) {
    if (path.empty() || (!platform::FolderExists(path) && !platform::CreateFolderPath(path)) ||
        !platform::FolderExists(path)) {
        ShowMessage("Not a valid Destination. Please specify destination.");
        return false;
    }
    return true;
}

int Recover(const ScanOptions& scan, const RecoverOptions& recover) {
    theSavingRun.Reset();
    if (!ScanSource(scan)) return 1;
    if (!PrepareDestination(recover.destination)) return 1;

    const std::string& fs = theJob.fileSystemName;
    FolderTree tree(theStore, static_cast<uint16_t>(theStore.currentFileSystem), RootIdOf(fs));
    TickMatches(tree, recover.patterns);
    std::atomic<bool> stop{false};
    CountSelection(tree, fs, stop);
    if (theSavingRun.selectedCount < 1) {
        ShowMessage("You have not selected any file/folder.");
        return 1;
    }
    if (theSavingRun.selectedBytes >= platform::SpaceForPath(recover.destination).freeBytes &&
        !AskQuestion(FreeSpaceQuestion(theSavingRun.selectedBytes)))
        return 1;

    theSavingRun.destination = recover.destination;
    WriteSavingHeader();
    // Ctrl-C stops the run as Stop does: the file in hand is not kept.
    StopWatch watch([] {
        theSavingRun.abort = true;
        theSavingRun.control.Cancel();
    });
    SavingProgressLine progress;
    SectorSource source(JobMedium());
    SaveSelection(source, tree, fs);
    progress.Finish();
    WriteSavingReport();
    std::string result = watch.Stopped() ? "Saving aborted." : SavingResult();
    std::cout << result << '\n';
    AppendReportLine(kRecoveryHistory, result);
    if (watch.Stopped()) return kStoppedExitCode;
    return result == "Saving completed successfully." ? 0 : 1;
}

}  // namespace

void AddRecoverCommand(CLI::App& app, CliPrompt& prompt, Command& run) {
    auto scan = std::make_shared<ScanOptions>();
    auto recover = std::make_shared<RecoverOptions>();
    CLI::App* command = app.add_subcommand("recover", "scan, then save the items whose path matches");
    AddVolumeOptions(*command, prompt, *scan);
    command->add_option("--dest", recover->destination, "the folder to save into (made when missing)")->required();
    command->add_option("--path", recover->patterns, "a glob over the found paths (repeatable; all without one)");
    SavingOptions& options = theSavingOptions;
    command
        ->add_option_function<std::string>(
            "--ext", [&options](const std::string& ext) { options.extensions.push_back(platform::Utf8ToUtf16(ext)); },
            "only files of this extension (repeatable)")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    const std::map<std::string, DeletedFilter> deleted{
        {"include", DeletedFilter::Include}, {"exclude", DeletedFilter::Exclude}, {"only", DeletedFilter::Only}};
    command->add_option("--deleted", options.deleted, "deleted files: include, exclude or only")
        ->transform(CLI::CheckedTransformer(deleted));
    const std::map<std::string, FatSavingMode> modes{{"auto", FatSavingMode::Auto},
                                                     {"fat1", FatSavingMode::Fat1},
                                                     {"fat2", FatSavingMode::Fat2},
                                                     {"contiguous", FatSavingMode::Contiguous}};
    command->add_option("--fat-mode", options.fatMode, "how FAT files are followed")->transform(CLI::CheckedTransformer(modes));
    command
        ->add_option_function<std::string>(
            "--on-clash", [&prompt](const std::string& policy) { prompt.SetClashPolicy(policy); },
            "a file that exists at the destination: ask, yes (replace), no (keep) or rename")
        ->check(CLI::IsMember({"ask", "yes", "no", "rename"}));
    command->final_callback([&run, scan, recover] {
        run = [scan, recover] { return Recover(*scan, *recover); };
    });
}

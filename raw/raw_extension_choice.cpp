/*
 * Records Step 2(b)'s choices in the Activity Report, builds the signature list from the ticks,
 * and stores the chosen destination in the saving run.
 */
#include "raw/raw_extension_choice.h"

#include "app/prompt.h"
#include "app/report.h"
#include "saving/saving_run.h"

#include <algorithm>

bool RawChoiceNext(const RawTicks& ticks) {
    for (const char* line : {"", "Step 2 (b) :", "-------", "Selected Extensions Information : "})
        AppendReportLine(kActivityReport, line);
    for (size_t i = 0; i < kRawTypeCount; ++i)
        if (ticks[i]) AppendReportLine(kActivityReport, kRawTypeNames[i]);
    // The list is rebuilt even when nothing is ticked, leaving every entry disabled.
    theSignatureList = BuildSignatureList(ticks);
    if (std::none_of(ticks.begin(), ticks.end(), [](bool ticked) { return ticked; })) {
        ShowMessage("Please select extensions to start.");
        return false;
    }
    AppendReportLine(kActivityReport, "");
    // Cleared so that whether the destination dialog gave a folder shows in it afterwards.
    theSavingRun.destination.clear();
    return true;
}

void RawDestinationChosen(const std::string& folder) {
    theSavingRun.destination = folder;
    AppendReportLine(kActivityReport, "Saving Path : " + folder);
}

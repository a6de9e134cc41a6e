#pragma once
// Step 2(b) of Raw Recovery without its window: what Next does with the
// types ticked, and the destination it then asks for.
#include "raw/extension_signature.h"

#include <string>

// The Activity Report's block of the ticked types, then the signature list
// built from them. False, after "Please select extensions to start.", when
// none is ticked; otherwise the destination is cleared for the dialog to ask.
bool RawChoiceNext(const RawTicks& ticks);
// The destination given: it is the saving run's, and the report says so.
void RawDestinationChosen(const std::string& folder);

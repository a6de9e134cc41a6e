#pragma once
// What a folder holds of an image set: the parts image0.img, image1.img ...
// without gaps (found without regard to case; "Image0.img" is part 0).
#include <cstdint>
#include <memory>
#include <string>

class RescueMap;

struct ImageSetInfo {
    int parts = 0;            // 0: the folder holds no image set
    uint64_t totalBytes = 0;
    // Split in parts, except when one part file larger than a whole part was
    // found: that is one big "Image0.img".
    int multiPart = 0;
};

ImageSetInfo InspectImageSet(const std::string& folder);

// The rescue map that Disk Imaging leaves beside an image set ("Image.map",
// found without regard to case): the sectors it does not mark finished were
// never read from the disk. nullptr when there is none, and also, with the
// reason in `error`, when it does not cover the set exactly. Loaded once and
// kept while the file stays the same.
std::shared_ptr<const RescueMap> ImageSetMap(const std::string& folder, std::string& error);

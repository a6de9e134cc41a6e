#pragma once
// What every fuzz target shares: the fuzzer's input as the medium the engine
// reads, a source over Disk0 of an in-memory device ("\\.\PhysicalDrive0" ->
// "disk"), and
// a prompt that answers the Bad Sectors prompt with Skip, so that a read past
// the end of the input never waits for anyone.
//
// Each input starts from the same process-wide state: a fresh job, no cached
// source, an empty MFT extent table and an empty request log. The
// targets keep their found items in a store of their own.
#include "app/recovery_job.h"
#include "ntfs/ntfs_record.h"
#include "platform/device_paths.h"
#include "sectors/sector_source.h"
#include "support/memory_device.h"
#include "support/scripted_prompt.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

// A property every input must keep; a breach is a finding like a crash.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

namespace fuzz {

class Medium {
public:
    // Puts `data` on the disk and resets everything a previous input left.
    static Medium& Load(const uint8_t* data, size_t size) {
        static Medium medium;
        medium.Reset(data, size);
        return medium;
    }

    // The input as a source, guarded at `rangeEnd` (0: no guard); it
    // replaces the one made before.
    SectorSource& Source(uint64_t rangeEnd = 0) {
        SourceMedium disk;
        disk.deviceName = PhysicalDriveName(0);
        disk.rangeEnd = rangeEnd;
        m_source.emplace(disk, m_device, theJob.badSectorAction);
        return *m_source;
    }

    // Whole or partial 512-byte sectors of the input.
    uint64_t Sectors() const { return (m_device.media.at("disk").size() + kSectorSize - 1) / kSectorSize; }

private:
    Medium() { platform::SetDiskListOverride(std::vector<std::string>{"disk"}); }

    void Reset(const uint8_t* data, size_t size) {
        ResetRecoveryJob();
        theJob.platformTag = 'N';
        theMftExtents.clear();
        m_source.reset();
        m_device.handles.clear();
        m_device.reads.clear();
        m_device.writes.clear();
        m_device.media["disk"].assign(data, data + size);
        m_device.opens = m_device.closes = 0;
        m_prompt.messages.clear();
        m_prompt.questions.clear();
        m_prompt.badSectorPrompts = 0;
    }

    MemoryDevice m_device;
    std::optional<SectorSource> m_source;
    ScriptedPrompt m_prompt;  // answers Skip to every Bad Sectors prompt
};

// The first `length` bytes of the input in a buffer of exactly that size
// (zeros past the input's end), so that a read beyond it is caught.
inline std::vector<uint8_t> Padded(const uint8_t* data, size_t size, size_t length) {
    std::vector<uint8_t> buffer(length, 0);
    for (size_t i = 0; i < length && i < size; ++i) buffer[i] = data[i];
    return buffer;
}

}  // namespace fuzz

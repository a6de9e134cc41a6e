/*
 * Reads a GUID partition table from raw sectors. ReadGpt tries the header in sector 1 with its
 * entry array, then the header in the disk's last sector, and fills a GptTable from the first pair
 * that passes. ReadHeader checks the signature, the size, the own-sector field and the header CRC.
 * ReadEntries bounds the array against the disk, checks its CRC and keeps the used entries with
 * printable type GUIDs and UTF-8 names. Crc32 serves both checks.
 */
#include "partitions/gpt_table.h"

#include "platform/text_codec.h"
#include "sectors/byte_view.h"
#include "sectors/sector_source.h"

#include <algorithm>
#include <array>
#include <cstdio>

const char* const kBasicDataGuid = "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7";
const char* const kEfiSystemGuid = "C12A7328-F81F-11D2-BA4B-00A0C93EC93B";
const char* const kWindowsRecoveryGuid = "DE94BBA4-06D1-4D40-A16A-BFD50179D6AC";

namespace {

// kHeaderCrc is the offset of the CRC field, which is zeroed before the header CRC is taken; 92 is
// the smallest header size accepted.
constexpr size_t kHeaderCrc = 16, kMinHeaderSize = 92;
constexpr size_t kMinEntrySize = 128, kMaxEntrySize = 4096;
// Real tables hold 128 entries of 128 bytes; far more than that is damage.
constexpr uint64_t kMaxArrayBytes = 4u << 20;

// The three first fields of a GUID are stored little-endian.
std::string GuidText(ByteView bytes) {
    // 36 characters plus the terminator fit in 40.
    char text[40];
    // The first three fields are read as little-endian integers and printed as numbers; the last
    // eight bytes are printed one by one in stored order.
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes.u32(0), bytes.u16(4),
                  bytes.u16(6), bytes.u8(8), bytes.u8(9), bytes.u8(10), bytes.u8(11), bytes.u8(12), bytes.u8(13),
                  bytes.u8(14), bytes.u8(15));
    return text;
}

std::string EntryName(ByteView entry) {
    std::u16string name;
    // Name units run from offset 56 to the end of the first 128 bytes, 36 UTF-16 units; the name
    // ends at the first zero unit or after all 36.
    for (size_t at = 56; at + 2 <= 128; at += 2) {
        char16_t c = entry.u16(at);
        if (c == 0) break;
        name += c;
    }
    return platform::Utf16ToUtf8(name);
}

struct Header {
    uint64_t arrayStart = 0;
    uint32_t count = 0, entrySize = 0, arrayCrc = 0;
};

// The header in `sector`, when its signature, size, CRC and own sector agree.
bool ReadHeader(SectorSource& source, uint64_t sector, Header& header) {
    std::array<uint8_t, kSectorSize> bytes{};
    if (!source.Read(sector, 1, bytes.data())) return false;
    ByteView view(bytes.data(), bytes.size());
    uint32_t size = view.u32(12);
    // Field 24 must name the sector the header was read from, so a header found at another place
    // is refused; the size must fit in the one sector read.
    if (!view.matches(0, "EFI PART") || size < kMinHeaderSize || size > kSectorSize || view.u64(24) != sector)
        return false;
    uint32_t crc = view.u32(kHeaderCrc);
    // The stored CRC was taken with its own field zero, so the copy is zeroed before its first
    // size bytes are hashed.
    std::fill_n(bytes.begin() + kHeaderCrc, 4, 0);
    if (Crc32(bytes.data(), size) != crc) return false;
    header = {view.u64(72), view.u32(80), view.u32(84), view.u32(88)};
    return true;
}

// The used entries of a header's array, when the array fits the disk and
// passes its CRC.
bool ReadEntries(SectorSource& source, const Header& header, uint64_t diskSectors, GptTable& table) {
    if (header.entrySize < kMinEntrySize || header.entrySize > kMaxEntrySize || header.entrySize % 8 != 0) return false;
    // The product fits in 64 bits: at most 2^32 entries of 4096 bytes.
    uint64_t bytes = uint64_t{header.count} * header.entrySize;
    // The length is rounded up to whole sectors; the CRC below still covers only the exact bytes,
    // not the padding.
    uint64_t sectors = (bytes + kSectorSize - 1) / kSectorSize;
    // The disk checks are written as a subtraction so start plus length cannot overflow; when
    // diskSectors is 0 only the size limit and the start after sector 1 apply.
    if (bytes > kMaxArrayBytes || header.arrayStart < 2 ||
        (diskSectors != 0 && (header.arrayStart >= diskSectors || sectors > diskSectors - header.arrayStart)))
        return false;
    std::vector<uint8_t> array(sectors * kSectorSize);
    // A count of 0 reads nothing.
    if (sectors && !source.Read(header.arrayStart, static_cast<uint32_t>(sectors), array.data())) return false;
    if (Crc32(array.data(), static_cast<size_t>(bytes)) != header.arrayCrc) return false;
    ByteView view(array.data(), array.size());
    for (uint32_t i = 0; i < header.count; ++i) {
        ByteView entry = view.sub(size_t{i} * header.entrySize, header.entrySize);
        std::string type = GuidText(entry.sub(0, 16));
        uint64_t first = entry.u64(32), last = entry.u64(40);
        bool unused = type == "00000000-0000-0000-0000-000000000000";
        // Unused slots, a first sector of 0, a last sector before the first, or a last of
        // UINT64_MAX are skipped; the last rule keeps last + 1 from wrapping.
        if (unused || first == 0 || last < first || last == UINT64_MAX) continue;
        // With a known disk size, entries reaching past its last sector are dropped while the rest
        // of the array is still used.
        if (diskSectors != 0 && last >= diskSectors) continue;
        // endSector is exclusive: an entry spanning sectors 2048 to 4095 gets endSector 4096.
        table.partitions.push_back({type, first, last + 1, EntryName(entry)});
    }
    return true;
}

}  // namespace

uint32_t Crc32(const uint8_t* data, size_t size) {
    // The 256-entry table is built once, on the first call, from the reflected polynomial, and
    // later calls reuse it.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // The value starts from all ones and is inverted at the end, as the standard CRC-32 does.
    uint32_t crc = 0xFFFFFFFFu;
    // One byte per step: the low byte of the running value XOR the data byte picks the table
    // entry, which is XORed with the value shifted right by 8.
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

GptTable ReadGpt(SectorSource& source, uint64_t diskSectors) {
    GptTable table;
    Header header;
    // The primary copy is used only when both its header and its entries pass.
    if (ReadHeader(source, 1, header) && ReadEntries(source, header, diskSectors, table)) {
        table.found = true;
        return table;
    }
    // Whatever the failed attempt left in the list is discarded before the backup is tried.
    table.partitions.clear();
    // The backup needs a known disk size above 2 sectors, since it lives in the last sector; with
    // diskSectors 0 only the primary is tried.
    if (diskSectors > 2 && ReadHeader(source, diskSectors - 1, header) &&
        ReadEntries(source, header, diskSectors, table)) {
        table.found = true;
        table.backupUsed = true;
        return table;
    }
    // Neither copy passed, so found stays false and the list is empty.
    table.partitions.clear();
    return table;
}

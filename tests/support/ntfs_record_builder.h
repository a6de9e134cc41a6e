#pragma once
// Hand-built NTFS structures for the narrow cases real volumes do not show:
// FILE records put together attribute by attribute, and index blocks.
#include "ntfs/ntfs_record.h"
#include "support/bytes.h"

#include <cstring>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Builds a 1024-byte FILE record attribute by attribute.
class RecordBuilder {
public:
    RecordBuilder() : m_record(kMftRecordSize, 0) {
        std::memcpy(m_record.data(), "FILE", 4);
        Put16(m_record, 0x04, 0x30);  // update sequence array at 0x30, 3 entries
        Put16(m_record, 0x06, 3);
        Put16(m_record, 0x14, 0x38);
        Put16(m_record, 0x16, 1);
        Put32(m_record, 0x1C, kMftRecordSize);  // the record's allocated size
    }
    RecordBuilder& Resident(uint32_t type, const Bytes& value, const std::u16string& name = u"") {
        size_t header = 0x18 + 2 * name.size();
        header = (header + 7) & ~size_t{7};
        size_t length = (header + value.size() + 7) & ~size_t{7};
        Bytes a(length, 0);
        Put32(a, 0, type);
        Put32(a, 4, static_cast<uint32_t>(length));
        a[9] = static_cast<uint8_t>(name.size());
        Put32(a, 0x10, static_cast<uint32_t>(value.size()));
        Put16(a, 0x14, static_cast<uint16_t>(header));
        for (size_t i = 0; i < name.size(); ++i) Put16(a, 0x18 + 2 * i, name[i]);
        std::copy(value.begin(), value.end(), a.begin() + header);
        return Append(a);
    }
    RecordBuilder& NonResident(uint32_t type, const Bytes& pairs, uint64_t dataSize, const std::u16string& name = u"") {
        size_t header = 0x40 + 2 * name.size();
        header = (header + 7) & ~size_t{7};
        size_t length = (header + pairs.size() + 1 + 7) & ~size_t{7};
        Bytes a(length, 0);
        Put32(a, 0, type);
        Put32(a, 4, static_cast<uint32_t>(length));
        a[8] = 1;
        a[9] = static_cast<uint8_t>(name.size());
        Put16(a, 0x20, static_cast<uint16_t>(header));
        Put64(a, 0x28, dataSize + 4096);  // allocated
        Put64(a, 0x30, dataSize);
        for (size_t i = 0; i < name.size(); ++i) Put16(a, 0x40 + 2 * i, name[i]);
        std::copy(pairs.begin(), pairs.end(), a.begin() + header);
        return Append(a);
    }
    RecordBuilder& FileName(uint8_t space, const std::u16string& name, uint32_t parent, uint64_t created = 0) {
        Bytes v(0x42 + 2 * name.size(), 0);
        Put32(v, 0, parent);
        Put64(v, 0x08, created);
        v[0x40] = static_cast<uint8_t>(name.size());
        v[0x41] = space;
        for (size_t i = 0; i < name.size(); ++i) Put16(v, 0x42 + 2 * i, name[i]);
        return Resident(kAttrFileName, v);
    }
    RecordBuilder& StandardInformation(uint64_t created, uint64_t modified, uint64_t accessed) {
        Bytes v(48, 0);
        Put64(v, 0, created);
        Put64(v, 8, modified);
        Put64(v, 24, accessed);
        return Resident(kAttrStandardInformation, v);
    }
    RecordBuilder& AllocatedSize(uint32_t size) {
        Put32(m_record, 0x1C, size);
        return *this;
    }
    // An extension record: the base record it belongs to.
    RecordBuilder& Base(uint32_t record) {
        Put64(m_record, 0x20, record);
        return *this;
    }
    RecordBuilder& State(uint8_t state) {
        m_record[0x16] = state;
        return *this;
    }
    Bytes Build() {
        Bytes r = m_record;
        Put32(r, m_end, 0xFFFFFFFF);
        return r;
    }

private:
    RecordBuilder& Append(const Bytes& a) {
        std::copy(a.begin(), a.end(), m_record.begin() + m_end);
        m_end += a.size();
        return *this;
    }
    Bytes m_record;
    size_t m_end = 0x38;
};

// A directory's record: its name under `parent`, the first key of its index
// root naming `own` as the parent of its entries (0: an index root with no
// entry), and an index allocation whose first cluster is `indexStart` (0:
// none).
inline Bytes DirectoryRecord(const std::u16string& name, uint32_t parent, uint32_t own, uint8_t indexStart,
                             uint64_t created = 0) {
    Bytes root(0x80, 0);
    Put32(root, 0x30, own);  // key parent at attribute + 0x50 (the value starts at + 0x20)
    root[0x70] = own ? 3 : 0;
    RecordBuilder b;
    b.State(3).StandardInformation(0, 0, 0).FileName(kWin32, name, parent, created).Resident(kAttrIndexRoot, root, u"$I30");
    if (indexStart) b.NonResident(kAttrIndexAllocation, {0x11, 0x01, indexStart}, 4096, u"$I30");
    return b.Build();
}

// The first sector of an index block of `owner`'s index at `vcn`, its
// first entry naming `owner` as its parent.
inline Bytes IndexBlock(uint32_t owner, uint32_t vcn) {
    Bytes block(512, 0);
    std::memcpy(block.data(), "INDX", 4);
    Put64(block, 0x10, vcn);
    Put32(block, 0x18, 0x28);  // first entry at 0x40
    Put32(block, 0x20, 0xFE8);
    Put32(block, 0x40 + 0x10, owner);
    return block;
}

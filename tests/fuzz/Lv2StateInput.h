#pragma once

#include "lv2/Lv2Ports.h"

#include <lv2/atom/atom.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// An LV2 state as the fuzzer and its replay read it from bytes: fields separated by the two bytes
// 0x00 0xFF, each a key byte (which of the plug-in's state keys, or another), a type byte (string,
// chunk, int, path or bool) and the value's bytes. Hosts hand the plug-in such keys and values from a
// saved project, damaged or not.
namespace fuzz
{
struct Lv2StateField
{
    std::string key;
    std::string type;
    std::string value;
};

inline std::vector<Lv2StateField> lv2StateFields (const std::uint8_t* data, std::size_t size)
{
    static const char* const keys[] { vandrell::lv2::kLegacyStateKey,
                                      vandrell::lv2::kSeedKey,
                                      vandrell::lv2::kPresetPathKey,
                                      vandrell::lv2::kCompareKey,
                                      "urn:quobble:unknown",
                                      vandrell::lv2::kValuesNotOnPortsKey,
                                      vandrell::lv2::kGestureBaseNoteKey,
                                      vandrell::lv2::kGesturesQuantisedKey };
    static const char* const types[] { LV2_ATOM__String, LV2_ATOM__Chunk, LV2_ATOM__Int, LV2_ATOM__Path,
                                       LV2_ATOM__Bool };
    std::vector<Lv2StateField> fields;
    const std::string bytes (reinterpret_cast<const char*> (data), size);
    for (std::size_t start = 0; start < bytes.size();)
    {
        auto end = bytes.find (std::string ("\0\xff", 2), start);
        if (end == std::string::npos)
            end = bytes.size();
        if (end - start >= 2)
            fields.push_back ({ keys[(unsigned char) bytes[start] % std::size (keys)],
                                types[(unsigned char) bytes[start + 1] % std::size (types)],
                                bytes.substr (start + 2, end - start - 2) });
        start = end + 2;
    }
    return fields;
}

// The bytes that lv2StateFields reads as these fields.
inline std::string lv2StateBytes (const std::vector<std::pair<int, std::string>>& stringFields)
{
    std::string bytes;
    for (const auto& [key, value] : stringFields)
    {
        if (! bytes.empty())
            bytes += std::string ("\0\xff", 2);
        bytes += (char) key;
        bytes += (char) 0;
        bytes += value;
    }
    return bytes;
}
} // namespace fuzz

#pragma once
// Joint values only data can hold (the setters refuse or clamp them), put in
// place through the joint's own written bytes: each marker value, set first
// through a setter, is replaced in the bytes and the bytes read back without
// the loaded-value repair.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Physics2D/Tests/Physics2DTestValues.h"

// Every {marker, value} pair: the one float equal to the marker in the
// object's written body becomes the value.
template<class T>
void PlantJointValues(T& object, std::initializer_list<std::pair<float, float>> replacements)
{
    // Written and read with the same options, so that references (the game
    // object, the connected body) come back as they were.
    std::vector<uint8_t> bytes =
        WriteBytes(0, [&](BinaryWriteTransfer& transfer) { object.WriteObjectData(transfer); });
    for (const auto& [marker, value] : replacements)
    {
        uint8_t pattern[4];
        std::memcpy(pattern, &marker, 4);
        const auto at = std::search(bytes.begin(), bytes.end(), pattern, pattern + 4);
        ASSERT_NE(at, bytes.end()) << "marker " << marker;
        ASSERT_EQ(std::search(at + 1, bytes.end(), pattern, pattern + 4), bytes.end())
            << "marker " << marker << " twice";
        SetFloatAt(bytes, static_cast<size_t>(at - bytes.begin()), value);
    }
    ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { object.ReadObjectData(transfer); }));
}

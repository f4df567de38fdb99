/*
 * Checks the exact text that the name lookups give for Direct3D 9 device types, multisample types,
 * vertex processing modes, present intervals and formats. The tests pair known values with their
 * constant's name, then try values outside the named set, which must give a fixed "Unknown" text
 * and not null or a neighbour's name. They share no state and make no device, so their order does
 * not matter.
 */
#include "devices/value_names.h"

#include <gtest/gtest.h>

#include <string>

TEST(ValueNames, DeviceTypes) {
  EXPECT_STREQ(DeviceTypeName(D3DDEVTYPE_HAL), "D3DDEVTYPE_HAL");
  EXPECT_STREQ(DeviceTypeName(D3DDEVTYPE_REF), "D3DDEVTYPE_REF");
  EXPECT_STREQ(DeviceTypeName(D3DDEVTYPE_SW), "D3DDEVTYPE_SW");
  // 0 and 4 lie just outside the run HAL = 1, REF = 2, SW = 3.
  EXPECT_STREQ(DeviceTypeName((D3DDEVTYPE)0), "Unknown devType");
  EXPECT_STREQ(DeviceTypeName((D3DDEVTYPE)4), "Unknown devType");
}

TEST(ValueNames, MultisampleTypesByNumberAndUnknownOnesCompareUnsigned) {
  EXPECT_STREQ(MultisampleTypeName(D3DMULTISAMPLE_NONE), "D3DMULTISAMPLE_NONE");
  EXPECT_STREQ(MultisampleTypeName(D3DMULTISAMPLE_NONMASKABLE), "D3DMULTISAMPLE_NONMASKABLE");
  // These enumerators equal their sample count, so 4 must give D3DMULTISAMPLE_4_SAMPLES. The
  // std::string on the right makes EXPECT_EQ compare characters, not pointers.
  for (int samples = 2; samples <= 16; ++samples)
    EXPECT_EQ(MultisampleTypeName((D3DMULTISAMPLE_TYPE)samples),
              "D3DMULTISAMPLE_" + std::to_string(samples) + "_SAMPLES");
  EXPECT_STREQ(MultisampleTypeName((D3DMULTISAMPLE_TYPE)17), "Unknown Multisample Type");
  // This value is 0xFFFFFFFF. Taken as a signed int it would be -1 and slip under a test for the
  // upper bound alone.
  EXPECT_STREQ(MultisampleTypeName(D3DMULTISAMPLE_FORCE_DWORD), "Unknown Multisample Type");
}

TEST(ValueNames, VertexProcessingAndPresentIntervals) {
  EXPECT_STREQ(VertexProcessingName(SOFTWARE_VP), "SOFTWARE_VP");
  EXPECT_STREQ(VertexProcessingName(MIXED_VP), "MIXED_VP");
  EXPECT_STREQ(VertexProcessingName(HARDWARE_VP), "HARDWARE_VP");
  EXPECT_STREQ(VertexProcessingName(PURE_HARDWARE_VP), "PURE_HARDWARE_VP");
  EXPECT_STREQ(VertexProcessingName((VertexProcessingType)4), "Unknown VertexProcessingType");
  EXPECT_STREQ(VertexProcessingName((VertexProcessingType)-1), "Unknown VertexProcessingType");

  // The numeral in a name is not its value: THREE is 4 and FOUR is 8, one bit each. 3 joins the
  // bits of ONE and TWO and must still be unknown.
  const struct {
    UINT value;
    const char* name;
  } intervals[] = {
      {0x80000000u, "D3DPRESENT_INTERVAL_IMMEDIATE"}, {0, "D3DPRESENT_INTERVAL_DEFAULT"},
      {1, "D3DPRESENT_INTERVAL_ONE"},                 {2, "D3DPRESENT_INTERVAL_TWO"},
      {4, "D3DPRESENT_INTERVAL_THREE"},               {8, "D3DPRESENT_INTERVAL_FOUR"},
      {3, "Unknown PresentInterval"},                 {16, "Unknown PresentInterval"},
  };
  for (const auto& interval : intervals)
    EXPECT_STREQ(PresentIntervalName(interval.value), interval.name) << interval.value;
}

TEST(ValueNames, FormatsWithAndWithoutPrefix) {
  const struct {
    D3DFORMAT format;
    const char* name;
  } formats[] = {
      {D3DFMT_UNKNOWN, "D3DFMT_UNKNOWN"},   {D3DFMT_X8R8G8B8, "D3DFMT_X8R8G8B8"},
      {D3DFMT_D24S8, "D3DFMT_D24S8"},       {D3DFMT_D16_LOCKABLE, "D3DFMT_D16_LOCKABLE"},
      {D3DFMT_A2R10G10B10, "D3DFMT_A2R10G10B10"}, {D3DFMT_CxV8U8, "D3DFMT_CxV8U8"},
      {D3DFMT_A32B32G32R32F, "D3DFMT_A32B32G32R32F"}, {D3DFMT_MULTI2_ARGB8, "D3DFMT_MULTI2_ARGB8"},
      {D3DFMT_DXT1, "D3DFMT_DXT1"},         {D3DFMT_UYVY, "D3DFMT_UYVY"},
      {D3DFMT_YUY2, "D3DFMT_YUY2"},         {D3DFMT_INDEX32, "D3DFMT_INDEX32"},
  };
  for (const auto& entry : formats) {
    EXPECT_STREQ(FormatName(entry.format, true), entry.name);
    // "D3DFMT_" has 7 characters, so "D3DFMT_D24S8" is expected to shorten to "D24S8".
    EXPECT_STREQ(FormatName(entry.format, false), entry.name + 7);
  }
  // Without the prefix the text is the same constant storage, not a copy.
  EXPECT_EQ(FormatName(D3DFMT_D24S8, false), FormatName(D3DFMT_D24S8, true) + 7);

  // Platform formats outside the named list, and values that are no format.
  for (D3DFORMAT unknown : {D3DFMT_D32F_LOCKABLE, D3DFMT_D24FS8, D3DFMT_G8R8_G8B8, (D3DFORMAT)1,
                            (D3DFORMAT)200, (D3DFORMAT)MAKEFOURCC('A', 'B', 'C', 'D')}) {
    EXPECT_STREQ(FormatName(unknown, true), "Unknown format");
    // The prefix flag must not cut this text: skipping 7 characters here would leave " format".
    EXPECT_STREQ(FormatName(unknown, false), "Unknown format");
  }
}

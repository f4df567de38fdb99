/*
 * Runs the device enumerator against a fake Direct3D 9 object and checks which adapters, devices
 * and combinations remain, and in what order. A typical test shapes the fake's modes, caps and
 * check functions, hands it over through SetDirect3D, calls Enumerate and walks the tree from
 * adapter to device to combination. The fake's call log adds which questions were asked, so a
 * format ruled out beforehand can be told from one the fake refused. Narrow check functions leave
 * one or two combinations, so that a fixed index finds the intended one. The last two tests check
 * the bit counts and the mode order without an enumerator.
 */
#include "devices/device_enumerator.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/support/fake_d3d9.h"

namespace {

using fake::Mode;

// Copies the elements out, so the result can be compared with a plain vector and does not depend
// on the list afterwards. The cast is unchecked: T has to be the type that the list really stores.
template <typename T>
std::vector<T> Values(CGrowArray* list) {
  std::vector<T> values;
  for (UINT i = 0; i < list->Count(); ++i) values.push_back(*(T*)list->At(i));
  return values;
}

// Usable only after a successful Enumerate, since the adapters pointer is null until then. The
// index is the position in the list, which can differ from the Direct3D ordinal when an adapter
// was left out.
CAdapterEntry* AdapterAt(CDeviceEnumerator& enumerator, UINT index) {
  return (CAdapterEntry*)enumerator.adapters->At(index);
}

CDeviceEntry* DeviceAt(CAdapterEntry* adapter, UINT index) {
  return (CDeviceEntry*)adapter->devices->At(index);
}

CDeviceCombination* CombinationAt(CDeviceEntry* device, UINT index) {
  return (CDeviceCombination*)device->combinations->At(index);
}

// A fake that offers only a hardware device, so the tree stays small.
fake::FakeDirect3D HardwareOnly(std::vector<D3DDISPLAYMODE> modes) {
  fake::FakeDirect3D d3d;
  // The fake starts with an adapter at index 0; its modes and devices are replaced here, not added
  // to.
  d3d.adapters[0].modes = std::move(modes);
  d3d.adapters[0].devices = {{D3DDEVTYPE_HAL, fake::CapableCaps(D3DDEVTYPE_HAL)}};
  return d3d;
}

// Each test gets a fresh fixture, so settings made on enumerator do not reach the next test. The
// fake is a local of the test and has to be alive whenever Enumerate runs.
class EnumeratorTest : public ::testing::Test {
 protected:
  HRESULT Enumerate(fake::FakeDirect3D& d3d) {
    // Enumerate fails without a Direct3D object, so this has to come first.
    enumerator.SetDirect3D(&d3d);
    return enumerator.Enumerate();
  }
  CDeviceEnumerator enumerator;
};

// Fixes the limits that later tests rely on without setting them: 640x480 is the smallest mode,
// and 15 depth bits still admit D15S1.
TEST_F(EnumeratorTest, DefaultsAndNoDirect3D) {
  EXPECT_EQ(enumerator.fullscreenWidthMin, 640u);
  EXPECT_EQ(enumerator.fullscreenHeightMin, 480u);
  EXPECT_EQ(enumerator.colorBitsMin, 5u);
  EXPECT_EQ(enumerator.alphaBitsMin, 0u);
  EXPECT_EQ(enumerator.depthBitsMin, 15u);
  EXPECT_EQ(enumerator.stencilBitsMin, 0u);
  EXPECT_FALSE(enumerator.wantsDepthBuffer);
  EXPECT_FALSE(enumerator.wantsMixedVertexProcessing);
  EXPECT_FALSE(enumerator.windowedOnly);
  EXPECT_FALSE(enumerator.fullscreenOnly);
  EXPECT_EQ(enumerator.adapters, nullptr);
  EXPECT_EQ(enumerator.adapterFormatCandidates, nullptr);
  // Called directly rather than through the fixture's helper, so no Direct3D object has been set.
  EXPECT_EQ(enumerator.Enumerate(), E_FAIL);
}

// Of the nine modes three fall below 640x480: one is 639 wide, one 479 high and one 320x240. The
// other six must come out sorted.
TEST_F(EnumeratorTest, ModesAreFilteredAndSortedAndEachDisplayFormatCountsOnce) {
  fake::FakeDirect3D d3d = HardwareOnly({
      Mode(1024, 768, 75, D3DFMT_X8R8G8B8), Mode(640, 480, 60, D3DFMT_R5G6B5),
      Mode(640, 480, 75, D3DFMT_X8R8G8B8),  Mode(639, 480, 60, D3DFMT_X8R8G8B8),
      Mode(640, 480, 60, D3DFMT_X8R8G8B8),  Mode(800, 479, 60, D3DFMT_X8R8G8B8),
      Mode(1024, 768, 60, D3DFMT_X8R8G8B8), Mode(800, 600, 60, D3DFMT_X1R5G5B5),
      Mode(320, 240, 60, D3DFMT_A2R10G10B10),
  });
  ASSERT_EQ(Enumerate(d3d), S_OK);
  // This list has an order of its own, not that of the modes above, and it contains A2R10G10B10
  // although the only mode in that format is too small.
  EXPECT_EQ(Values<D3DFORMAT>(enumerator.adapterFormatCandidates),
            (std::vector<D3DFORMAT>{D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5,
                                    D3DFMT_A2R10G10B10}));
  ASSERT_EQ(enumerator.adapters->Count(), 1u);

  // Tuples can be compared and printed, which D3DDISPLAYMODE cannot. Their fields stand in sort
  // order, with the format ahead of the rate: X8R8G8B8 is 22 and R5G6B5 is 23, so 640x480 in
  // X8R8G8B8 at 75 Hz comes before R5G6B5 at 60 Hz.
  std::vector<std::tuple<UINT, UINT, int, UINT>> modes;
  for (const D3DDISPLAYMODE& mode : Values<D3DDISPLAYMODE>(AdapterAt(enumerator, 0)->displayModes))
    modes.emplace_back(mode.Width, mode.Height, (int)mode.Format, mode.RefreshRate);
  EXPECT_EQ(modes, (std::vector<std::tuple<UINT, UINT, int, UINT>>{
                       {640, 480, D3DFMT_X8R8G8B8, 60},
                       {640, 480, D3DFMT_X8R8G8B8, 75},
                       {640, 480, D3DFMT_R5G6B5, 60},
                       {800, 600, D3DFMT_X1R5G5B5, 60},
                       {1024, 768, D3DFMT_X8R8G8B8, 60},
                       {1024, 768, D3DFMT_X8R8G8B8, 75},
                   }));

  // Display formats in candidate order, once each; A2R10G10B10 had no
  // qualifying mode and is never tried.
  std::vector<D3DFORMAT> adapterFormats;
  CDeviceEntry* device = DeviceAt(AdapterAt(enumerator, 0), 0);
  for (UINT c = 0; c < device->combinations->Count(); ++c) {
    D3DFORMAT format = CombinationAt(device, c)->adapterFormat;
    // Only neighbours are merged. A format that came back after another one would appear twice, so
    // the comparison below also proves that combinations are grouped by display format.
    if (adapterFormats.empty() || adapterFormats.back() != format) adapterFormats.push_back(format);
  }
  EXPECT_EQ(adapterFormats,
            (std::vector<D3DFORMAT>{D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5}));
}

// The second adapter moves up to list index 0 but must keep ordinal 1, the number by which
// Direct3D knows it.
TEST_F(EnumeratorTest, AdapterWithOnlySmallModesIsNotListedAndOthersKeepTheirOrdinals) {
  fake::FakeDirect3D d3d;
  d3d.adapters[0].modes = {Mode(320, 240, 60, D3DFMT_X8R8G8B8), Mode(512, 384, 60, D3DFMT_R5G6B5)};
  d3d.adapters.push_back(fake::StandardAdapter());
  d3d.adapters[1].description = "Second";
  ASSERT_EQ(Enumerate(d3d), S_OK);
  ASSERT_EQ(enumerator.adapters->Count(), 1u);
  EXPECT_EQ(AdapterAt(enumerator, 0)->adapterOrdinal, 1u);
  EXPECT_STREQ(AdapterAt(enumerator, 0)->identifier.Description, "Second");
  // Asks for adapter 0, the hardware type, an X8R8G8B8 display and an A8R8G8B8 back buffer in
  // fullscreen. Its absence shows that an adapter without modes is dropped before its devices are
  // tried.
  EXPECT_FALSE(d3d.log->Contains("d3d.CheckDeviceType(0,1,22,21,0)"));
}

TEST_F(EnumeratorTest, DeviceTypesInOrderHalSoftwareReferenceAndFailingCapsDropTheType) {
  fake::FakeDirect3D d3d;
  // Given in the reverse of the expected order, so a list that merely followed the fake would
  // fail.
  d3d.adapters[0].devices = {{D3DDEVTYPE_REF, fake::CapableCaps(D3DDEVTYPE_REF)},
                             {D3DDEVTYPE_SW, fake::CapableCaps(D3DDEVTYPE_SW)},
                             {D3DDEVTYPE_HAL, fake::CapableCaps(D3DDEVTYPE_HAL)}};
  ASSERT_EQ(Enumerate(d3d), S_OK);
  CAdapterEntry* adapter = AdapterAt(enumerator, 0);
  ASSERT_EQ(adapter->devices->Count(), 3u);
  EXPECT_EQ(DeviceAt(adapter, 0)->deviceType, D3DDEVTYPE_HAL);
  EXPECT_EQ(DeviceAt(adapter, 1)->deviceType, D3DDEVTYPE_SW);
  EXPECT_EQ(DeviceAt(adapter, 2)->deviceType, D3DDEVTYPE_REF);

  CDeviceEnumerator second;
  fake::FakeDirect3D halOnly;
  halOnly.adapters[0].devices = {{D3DDEVTYPE_HAL, fake::CapableCaps(D3DDEVTYPE_HAL)}};
  second.SetDirect3D(&halOnly);
  ASSERT_EQ(second.Enumerate(), S_OK);
  EXPECT_EQ(AdapterAt(second, 0)->devices->Count(), 1u);
  // Type 3 is D3DDEVTYPE_SW. Its caps were asked for and refused, and after that no format was
  // tried with it.
  EXPECT_TRUE(halOnly.log->Contains("d3d.GetDeviceCaps(0,3)"));
  EXPECT_FALSE(halOnly.log->Contains("d3d.CheckDeviceType(0,3,22,21,0)"));
}

// The fake accepts two back buffers in both modes for X8R8G8B8 and four in fullscreen only for
// R5G6B5, which makes 2 * 2 + 4 = 8 rows.
TEST_F(EnumeratorTest, CombinationsNestDisplayFormatBackBufferThenFullscreenBeforeWindowed) {
  fake::FakeDirect3D d3d = HardwareOnly({Mode(640, 480, 60, D3DFMT_X8R8G8B8),
                                         Mode(640, 480, 60, D3DFMT_R5G6B5)});
  // Only back buffers of the display's own depth pass, windowed only in X8R8G8B8.
  d3d.deviceTypeCheck = [](UINT, D3DDEVTYPE, D3DFORMAT display, D3DFORMAT backBuffer,
                           BOOL windowed) {
    // The two flags must match. An R5G6B5 display with an A8R8G8B8 back buffer gives false against
    // true and fails; with an R5G6B5 back buffer they match, and only the windowed form is
    // refused. A2R10G10B10 counts as not deep here, hence its row under R5G6B5.
    bool deep = display == D3DFMT_X8R8G8B8;
    bool deepBackBuffer = backBuffer == D3DFMT_A8R8G8B8 || backBuffer == D3DFMT_X8R8G8B8;
    return deep == deepBackBuffer && (deep || !windowed);
  };
  ASSERT_EQ(Enumerate(d3d), S_OK);
  CDeviceEntry* device = DeviceAt(AdapterAt(enumerator, 0), 0);
  std::vector<std::tuple<int, int, bool>> triples;
  for (UINT c = 0; c < device->combinations->Count(); ++c) {
    CDeviceCombination* combination = CombinationAt(device, c);
    triples.emplace_back(combination->adapterFormat, combination->backBufferFormat,
                         combination->windowed);
    EXPECT_EQ(combination->adapterOrdinal, 0u);
    EXPECT_EQ(combination->deviceType, D3DDEVTYPE_HAL);
  }
  EXPECT_EQ(triples, (std::vector<std::tuple<int, int, bool>>{
                         {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, false},
                         {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, true},
                         {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false},
                         {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, true},
                         {D3DFMT_R5G6B5, D3DFMT_A2R10G10B10, false},
                         {D3DFMT_R5G6B5, D3DFMT_R5G6B5, false},
                         {D3DFMT_R5G6B5, D3DFMT_A1R5G5B5, false},
                         {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, false},
                     }));
}

// The combination count shows how far each limit cuts. An alpha minimum of 1 keeps the formats
// with 8, 2 and 1 alpha bits, so 3 * 2 = 6 remain; a minimum of 8 keeps one format in two modes.
TEST_F(EnumeratorTest, AlphaMinimumAndWindowedOrFullscreenOnlyLimitWhatIsTried) {
  struct Case {
    UINT alphaBitsMin;
    bool windowedOnly, fullscreenOnly;
    size_t combinations;
  } cases[] = {
      {0, false, false, 12},  // six back buffers, both modes
      {1, false, false, 6},   // A8R8G8B8, A2R10G10B10, A1R5G5B5
      {8, false, false, 2},   // A8R8G8B8
      {0, true, false, 6},
      {0, false, true, 6},
  };
  for (const Case& c : cases) {
    // A new fake and a new enumerator for each case keep the call log and the limits of one case
    // out of the next.
    fake::FakeDirect3D d3d = HardwareOnly({Mode(640, 480, 60, D3DFMT_X8R8G8B8)});
    CDeviceEnumerator e;
    e.alphaBitsMin = c.alphaBitsMin;
    e.windowedOnly = c.windowedOnly;
    e.fullscreenOnly = c.fullscreenOnly;
    e.SetDirect3D(&d3d);
    ASSERT_EQ(e.Enumerate(), S_OK);
    CDeviceEntry* device = DeviceAt(AdapterAt(e, 0), 0);
    // The alpha minimum is printed on failure to help identify the case.
    EXPECT_EQ(device->combinations->Count(), c.combinations) << c.alphaBitsMin;
    for (UINT i = 0; i < device->combinations->Count(); ++i) {
      CDeviceCombination* combination = CombinationAt(device, i);
      EXPECT_GE(CountAlphaBits(combination->backBufferFormat), c.alphaBitsMin);
      if (c.windowedOnly) {
        EXPECT_TRUE(combination->windowed);
      }
      if (c.fullscreenOnly) {
        EXPECT_FALSE(combination->windowed);
      }
    }
    // A skipped back buffer is never even asked about.
    if (c.alphaBitsMin > 0) {
      // The prefix stands for an X8R8G8B8 back buffer on an X8R8G8B8 display. That format has no
      // alpha bits, so a minimum of 1 already rules it out, and the enumerator must do so before
      // it asks Direct3D.
      EXPECT_TRUE(d3d.log->Filter({"d3d.CheckDeviceType(0,1,22,22,"}).empty());
    }
  }
}

// Follows a depth format through its three hurdles: the bit minimums, the format check and the
// match with the back buffer. D32 fails the second and D24X4S4 the third, which leaves four.
TEST_F(EnumeratorTest, DepthStencilFormatsInOrderAfterBitCountsFormatAndMatchChecks) {
  fake::FakeDirect3D d3d = HardwareOnly({Mode(640, 480, 60, D3DFMT_X8R8G8B8)});
  // Leaves a single combination, so index 0 below is the only one and the log holds questions
  // about one back buffer.
  d3d.deviceTypeCheck = [](UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT backBuffer, BOOL windowed) {
    return backBuffer == D3DFMT_X8R8G8B8 && windowed;
  };
  d3d.deviceFormatCheck = [](UINT, D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE type,
                             D3DFORMAT format) {
    return usage == D3DUSAGE_DEPTHSTENCIL && type == D3DRTYPE_SURFACE && format != D3DFMT_D32;
  };
  // Refuses a format that the check above accepts, so the two stages can be told apart.
  d3d.depthStencilCheck = [](UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT format) {
    return format != D3DFMT_D24X4S4;
  };
  enumerator.wantsDepthBuffer = true;
  ASSERT_EQ(Enumerate(d3d), S_OK);
  CDeviceCombination* combination = CombinationAt(DeviceAt(AdapterAt(enumerator, 0), 0), 0);
  EXPECT_EQ(Values<D3DFORMAT>(combination->depthStencilFormats),
            (std::vector<D3DFORMAT>{D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D24S8}));
  // The match is only asked for formats whose format check passed.
  EXPECT_FALSE(d3d.log->Contains("d3d.CheckDepthStencilMatch(0,1,22,22,71)"));
  // Format 79 is D24X4S4, which reached the match and failed there, while 71 in the line before is
  // D32, which never got that far.
  EXPECT_TRUE(d3d.log->Contains("d3d.CheckDepthStencilMatch(0,1,22,22,79)"));

  // Bit minimums: a stencil bit is wanted, and at least 24 depth bits.
  CDeviceEnumerator strict;
  fake::FakeDirect3D d3d2 = HardwareOnly({Mode(640, 480, 60, D3DFMT_X8R8G8B8)});
  // D15S1 has a stencil bit but only 15 depth bits, and D24X8 and D32 have the depth but no
  // stencil. D24S8 and D24X4S4 satisfy both minimums.
  strict.wantsDepthBuffer = true;
  strict.stencilBitsMin = 1;
  strict.depthBitsMin = 24;
  strict.SetDirect3D(&d3d2);
  ASSERT_EQ(strict.Enumerate(), S_OK);
  EXPECT_EQ(Values<D3DFORMAT>(CombinationAt(DeviceAt(AdapterAt(strict, 0), 0), 0)->depthStencilFormats),
            (std::vector<D3DFORMAT>{D3DFMT_D24S8, D3DFMT_D24X4S4}));
  // D16 has too few bits for these limits, so not even its format check may appear in the log.
  EXPECT_TRUE(d3d2.log->Filter({"d3d.CheckDeviceFormat(0,1,22,2,1,80)"}).empty());  // D16
}

// An empty level removes the one above it: no depth format means no combination, then no device,
// then no adapter. Enumerate still returns S_OK, so callers have to look at the count as well.
TEST_F(EnumeratorTest, WithoutUsableDepthFormatsTheCombinationAndThenTheAdapterGo) {
  fake::FakeDirect3D d3d;
  d3d.depthStencilCheck = [](UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT) { return false; };
  // Needed for the refusal above to matter, because depth formats are not checked at all without
  // it.
  enumerator.wantsDepthBuffer = true;
  ASSERT_EQ(Enumerate(d3d), S_OK);
  EXPECT_EQ(enumerator.adapters->Count(), 0u);
}

// An empty depth list removes a combination only when a depth buffer is wanted. Here all 6 * 2 =
// 12 stay, and without depth formats there is nothing that could conflict.
TEST_F(EnumeratorTest, WithoutDepthBufferTheDepthListsStayEmptyAndCombinationsStay) {
  fake::FakeDirect3D d3d = HardwareOnly({Mode(640, 480, 60, D3DFMT_X8R8G8B8)});
  ASSERT_EQ(Enumerate(d3d), S_OK);
  CDeviceEntry* device = DeviceAt(AdapterAt(enumerator, 0), 0);
  ASSERT_EQ(device->combinations->Count(), 12u);
  for (UINT c = 0; c < device->combinations->Count(); ++c) {
    EXPECT_EQ(CombinationAt(device, c)->depthStencilFormats->Count(), 0u);
    EXPECT_EQ(CombinationAt(device, c)->conflicts->Count(), 0u);
  }
  EXPECT_TRUE(d3d.log->Filter({"d3d.CheckDepthStencilMatch", "d3d.CheckDeviceFormat"}).empty());
}

// Colour and depth surfaces are asked separately. A sample count that the colour surface takes
// stays in the list even if a depth format refuses it; the refused pair is recorded as a conflict
// instead.
TEST_F(EnumeratorTest, MultisampleTypesWithTheirQualitiesAndDepthConflicts) {
  fake::FakeDirect3D d3d = HardwareOnly({Mode(640, 480, 60, D3DFMT_X8R8G8B8)});
  d3d.deviceTypeCheck = [](UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT backBuffer, BOOL windowed) {
    return backBuffer == D3DFMT_X8R8G8B8 && windowed;
  };
  // Colour surfaces take 0, 2 and 4 samples (1, 3 and 5 quality levels);
  // D16 cannot take 4 samples.
  d3d.multisampleCheck = [](UINT, D3DDEVTYPE, D3DFORMAT surface, BOOL,
                            D3DMULTISAMPLE_TYPE type, DWORD* qualities) -> HRESULT {
    if (type != D3DMULTISAMPLE_NONE && type != D3DMULTISAMPLE_2_SAMPLES &&
        type != D3DMULTISAMPLE_4_SAMPLES)
      return D3DERR_NOTAVAILABLE;
    // The one refusal that concerns depth alone. D24S8 takes all three types, so exactly one
    // conflict is expected.
    if (surface == D3DFMT_D16 && type == D3DMULTISAMPLE_4_SAMPLES) return D3DERR_NOTAVAILABLE;
    // Makes the levels differ by type: 0 gives 1, 2 gives 3 and 4 gives 5. The pointer may be
    // null, as Direct3D allows for callers that do not want the levels.
    if (qualities) *qualities = (DWORD)type + 1;
    return S_OK;
  };
  d3d.deviceFormatCheck = [](UINT, D3DDEVTYPE, D3DFORMAT, DWORD, D3DRESOURCETYPE, D3DFORMAT f) {
    return f == D3DFMT_D16 || f == D3DFMT_D24S8;
  };
  enumerator.wantsDepthBuffer = true;
  ASSERT_EQ(Enumerate(d3d), S_OK);
  CDeviceCombination* combination = CombinationAt(DeviceAt(AdapterAt(enumerator, 0), 0), 0);
  EXPECT_EQ(Values<D3DMULTISAMPLE_TYPE>(combination->multisampleTypes),
            (std::vector<D3DMULTISAMPLE_TYPE>{D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_2_SAMPLES,
                                              D3DMULTISAMPLE_4_SAMPLES}));
  // The two lists run in parallel: the quality at an index belongs to the multisample type at the
  // same index, so 4 samples go with 5 levels.
  EXPECT_EQ(Values<DWORD>(combination->multisampleQualities), (std::vector<DWORD>{1, 3, 5}));
  std::vector<DSMSConflict> conflicts = Values<DSMSConflict>(combination->conflicts);
  ASSERT_EQ(conflicts.size(), 1u);
  EXPECT_EQ(conflicts[0].depthStencilFormat, D3DFMT_D16);
  EXPECT_EQ(conflicts[0].multisampleType, D3DMULTISAMPLE_4_SAMPLES);
  // Every one of the 17 candidates was asked about for the back buffer.
  EXPECT_EQ(d3d.log->Filter({"d3d.CheckDeviceMultiSampleType(0,1,22,1,"}).size(), 17u);
}

// Even D3DMULTISAMPLE_NONE is refused here. Without a type no combination remains, and the loss
// goes up to the adapter as it does for missing depth formats.
TEST_F(EnumeratorTest, NoMultisampleTypeDropsTheCombination) {
  fake::FakeDirect3D d3d;
  d3d.multisampleCheck = [](UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE, DWORD*) {
    return (HRESULT)D3DERR_NOTAVAILABLE;
  };
  ASSERT_EQ(Enumerate(d3d), S_OK);
  EXPECT_EQ(enumerator.adapters->Count(), 0u);
}

// RecordingCallback takes no context argument, so what it records and how it answers live outside
// the test. Both outlast a single case and have to be set again for each.
std::vector<std::pair<VertexProcessingType, D3DFORMAT>> callbackCalls;
bool acceptAll = true;
bool RecordingCallback(const D3DCAPS9* caps, VertexProcessingType type, D3DFORMAT backBuffer) {
  callbackCalls.emplace_back(type, backBuffer);
  // Software processing is always accepted, so a refusing callback still leaves the combination
  // one kind and it can be inspected.
  return acceptAll || type == SOFTWARE_VP;
}

// Pure and mixed processing both depend on hardware transform and lighting: a device with only the
// pure flag ends up with software, even when mixed is wanted. The last case has the caps for all
// kinds, but the callback turns down three of the four.
TEST_F(EnumeratorTest, VertexProcessingKindsFromCapsAndTheCallback) {
  struct Case {
    DWORD devCaps;
    bool mixed;
    bool withCallback;
    bool accept;
    std::vector<VertexProcessingType> kinds;
  } cases[] = {
      {0, false, false, true, {SOFTWARE_VP}},
      {D3DDEVCAPS_HWTRANSFORMANDLIGHT, false, false, true, {HARDWARE_VP, SOFTWARE_VP}},
      {D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE, false, false, true,
       {PURE_HARDWARE_VP, HARDWARE_VP, SOFTWARE_VP}},
      {D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE, true, false, true,
       {PURE_HARDWARE_VP, HARDWARE_VP, MIXED_VP, SOFTWARE_VP}},
      {D3DDEVCAPS_PUREDEVICE, true, true, true, {SOFTWARE_VP}},
      {D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE, true, true, false, {SOFTWARE_VP}},
  };
  for (const Case& c : cases) {
    fake::FakeDirect3D d3d = HardwareOnly({Mode(640, 480, 60, D3DFMT_X8R8G8B8)});
    d3d.adapters[0].devices[0].second.DevCaps = c.devCaps;
    // Leaves one combination whose back buffer differs from the X8R8G8B8 display, so the test can
    // tell which of the two formats the callback receives.
    d3d.deviceTypeCheck = [](UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT backBuffer, BOOL windowed) {
      return backBuffer == D3DFMT_R5G6B5 && windowed;
    };
    CDeviceEnumerator e;
    e.wantsMixedVertexProcessing = c.mixed;
    if (c.withCallback) e.capsCallback = RecordingCallback;
    // Has to be set before Enumerate, since the callback runs inside it.
    acceptAll = c.accept;
    callbackCalls.clear();
    e.SetDirect3D(&d3d);
    ASSERT_EQ(e.Enumerate(), S_OK);
    CDeviceCombination* combination = CombinationAt(DeviceAt(AdapterAt(e, 0), 0), 0);
    EXPECT_EQ(Values<VertexProcessingType>(combination->vertexProcessingTypes), c.kinds);
    if (c.withCallback) {
      // Asked once per kind that the capabilities let through, with the back buffer.
      size_t asked = (c.devCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) ? 4 : 1;
      // The count of 4 holds because the callback case with hardware transform and lighting also
      // has the pure flag and wants mixed processing. The other callback case lets only software
      // through, so it is asked once.
      ASSERT_EQ(callbackCalls.size(), asked);
      for (const auto& call : callbackCalls) EXPECT_EQ(call.second, D3DFMT_R5G6B5);
    }
  }
}

bool RejectAll(const D3DCAPS9*, VertexProcessingType, D3DFORMAT) { return false; }

// Unlike RecordingCallback, this refuses software as well. A combination without any processing
// kind is dropped, and an empty adapter list is what remains.
TEST_F(EnumeratorTest, ACallbackRejectingEverythingDropsTheDevice) {
  fake::FakeDirect3D d3d;
  enumerator.capsCallback = RejectAll;
  ASSERT_EQ(Enumerate(d3d), S_OK);
  EXPECT_EQ(enumerator.adapters->Count(), 0u);
}

// Both modes share the same caps, so the difference between the two lists comes from the
// enumerator's own rule for windows.
TEST_F(EnumeratorTest, PresentIntervalsFollowCapsAndWindowedNeverGetsTwoToFour) {
  fake::FakeDirect3D d3d = HardwareOnly({Mode(640, 480, 60, D3DFMT_X8R8G8B8)});
  d3d.deviceTypeCheck = [](UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT backBuffer, BOOL) {
    return backBuffer == D3DFMT_X8R8G8B8;
  };
  ASSERT_EQ(Enumerate(d3d), S_OK);
  CDeviceEntry* device = DeviceAt(AdapterAt(enumerator, 0), 0);
  // One back buffer in two modes, with fullscreen at index 0 and windowed at index 1.
  ASSERT_EQ(device->combinations->Count(), 2u);
  EXPECT_FALSE(CombinationAt(device, 0)->windowed);
  EXPECT_EQ(Values<UINT>(CombinationAt(device, 0)->presentIntervals),
            (std::vector<UINT>{D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT,
                               D3DPRESENT_INTERVAL_ONE, D3DPRESENT_INTERVAL_TWO,
                               D3DPRESENT_INTERVAL_THREE, D3DPRESENT_INTERVAL_FOUR}));
  EXPECT_EQ(Values<UINT>(CombinationAt(device, 1)->presentIntervals),
            (std::vector<UINT>{D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT,
                               D3DPRESENT_INTERVAL_ONE}));

  CDeviceEnumerator plain;
  fake::FakeDirect3D noIntervals = HardwareOnly({Mode(640, 480, 60, D3DFMT_X8R8G8B8)});
  // Only one interval is offered. The default one is listed regardless: its value is 0, so it is
  // no capability bit that could be missing. Immediate is a real bit and disappears.
  noIntervals.adapters[0].devices[0].second.PresentationIntervals = D3DPRESENT_INTERVAL_TWO;
  plain.SetDirect3D(&noIntervals);
  ASSERT_EQ(plain.Enumerate(), S_OK);
  CDeviceEntry* plainDevice = DeviceAt(AdapterAt(plain, 0), 0);
  EXPECT_EQ(Values<UINT>(CombinationAt(plainDevice, 0)->presentIntervals),
            (std::vector<UINT>{D3DPRESENT_INTERVAL_DEFAULT, D3DPRESENT_INTERVAL_TWO}));
  // Index 1 is the windowed form of the first back buffer. It loses the interval of two and keeps
  // just the default.
  EXPECT_EQ(Values<UINT>(CombinationAt(plainDevice, 1)->presentIntervals),
            (std::vector<UINT>{D3DPRESENT_INTERVAL_DEFAULT}));
}

// Colour bits are counted per channel, not added up, and the smallest channel decides: A8R3G3B2
// has 3, 3 and 2, so the result is 2.
TEST(FormatBits, TablesOfTheEnumeratedFormats) {
  EXPECT_EQ(CountColorBits(D3DFMT_R8G8B8), 8u);
  EXPECT_EQ(CountColorBits(D3DFMT_X1R5G5B5), 5u);
  EXPECT_EQ(CountColorBits(D3DFMT_X4R4G4B4), 4u);
  EXPECT_EQ(CountColorBits(D3DFMT_A8R3G3B2), 2u);
  EXPECT_EQ(CountColorBits(D3DFMT_A2B10G10R10), 10u);
  // A palette format has no channels to count and gives 0, which is below the default minimum of
  // 5.
  EXPECT_EQ(CountColorBits(D3DFMT_P8), 0u);
  EXPECT_EQ(CountAlphaBits(D3DFMT_A8R3G3B2), 8u);
  EXPECT_EQ(CountAlphaBits(D3DFMT_A4R4G4B4), 4u);
  EXPECT_EQ(CountAlphaBits(D3DFMT_A2R10G10B10), 2u);
  EXPECT_EQ(CountAlphaBits(D3DFMT_A1R5G5B5), 1u);
  EXPECT_EQ(CountAlphaBits(D3DFMT_X8R8G8B8), 0u);
  EXPECT_EQ(CountDepthBits(D3DFMT_D32), 32u);
  EXPECT_EQ(CountDepthBits(D3DFMT_D24X4S4), 24u);
  EXPECT_EQ(CountDepthBits(D3DFMT_D15S1), 15u);
  // D16_LOCKABLE counts as 0 although its name says 16, so a depth minimum above 0 rules it out.
  EXPECT_EQ(CountDepthBits(D3DFMT_D16_LOCKABLE), 0u);
  EXPECT_EQ(CountStencilBits(D3DFMT_D24S8), 8u);
  EXPECT_EQ(CountStencilBits(D3DFMT_D24X4S4), 4u);
  EXPECT_EQ(CountStencilBits(D3DFMT_D15S1), 1u);
  EXPECT_EQ(CountStencilBits(D3DFMT_D24X8), 0u);
}

// Each later mode wins on one key while some key after it is lower, which shows that the first
// difference decides: 800x200 comes after 640x480 despite its smaller height, and R5G6B5 at rate 0
// comes after X8R8G8B8 at 60.
TEST(DisplayModeOrder, ThreeWayOnWidthHeightFormatAndRate) {
  D3DDISPLAYMODE a = Mode(640, 480, 60, D3DFMT_X8R8G8B8);
  EXPECT_EQ(CompareDisplayModes(&a, &a), 0);
  D3DDISPLAYMODE wider = Mode(800, 200, 0, D3DFMT_UNKNOWN);
  D3DDISPLAYMODE taller = Mode(640, 600, 0, D3DFMT_UNKNOWN);
  // Formats are ordered by enum value, not by colour depth: R5G6B5 is 23 and X8R8G8B8 is 22.
  D3DDISPLAYMODE deeper = Mode(640, 480, 0, D3DFMT_R5G6B5);
  D3DDISPLAYMODE faster = Mode(640, 480, 75, D3DFMT_X8R8G8B8);
  for (const D3DDISPLAYMODE* later : {&wider, &taller, &deeper, &faster}) {
    // Both directions are checked for exactly 1 and -1, because a sort needs the two answers to
    // mirror each other.
    EXPECT_EQ(CompareDisplayModes(later, &a), 1);
    EXPECT_EQ(CompareDisplayModes(&a, later), -1);
  }
}

}  // namespace

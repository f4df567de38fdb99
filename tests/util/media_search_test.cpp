/*
 * Checks the search for media files: first the name as given, then its bare file name, then the
 * SDK's media folder named in the registry. The fixture builds a temporary directory tree, makes
 * its work folder current and points WINLIN_REGISTRY at a file that exists only after RegisterSdk
 * writes it. The remaining tests cover buffers that are too small and the string copy helper.
 */
#include "util/media_search.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

class MediaSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders.
    root_ = fs::temp_directory_path() / ("winlin-media-" + std::to_string(getpid()));
    fs::create_directories(root_ / "work");
    fs::create_directories(root_ / "sdk" / "Media");
    old_ = fs::current_path();
    fs::current_path(root_ / "work");
    registry_ = root_ / "registry.reg";
    setenv("WINLIN_REGISTRY", registry_.c_str(), 1);
  }
  void TearDown() override {
    // Leaves the temporary tree before deleting it, since the current directory lies inside.
    fs::current_path(old_);
    fs::remove_all(root_);
    unsetenv("WINLIN_REGISTRY");
  }
  void Touch(const fs::path& p) { std::ofstream(p) << "x"; }
  void RegisterSdk(const std::string& samplesPath) {
    std::string escaped;
    // Registry files escape a backslash by doubling it, so the path is escaped before it is
    // quoted.
    for (char c : samplesPath) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    std::ofstream(registry_) << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\DirectX SDK]\n"
                             << "\"DX9SDK Samples Path\"=\"" << escaped << "\"\n";
  }
  fs::path root_, old_, registry_;
};

TEST_F(MediaSearchTest, AFileAtItsFullPathComesBackAsTheAbsolutePath) {
  fs::create_directories("meshes");
  Touch("meshes/map.x");
  char dest[260];
  EXPECT_EQ(LocateMediaFile(dest, 260, "meshes\\map.x"), S_OK);
  EXPECT_EQ(std::string(dest), (fs::current_path() / "meshes" / "map.x").string());
}

TEST_F(MediaSearchTest, AFolderedNameMissingThereIsFoundAsTheBareName) {
  Touch("map.x");
  char dest[260];
  EXPECT_EQ(LocateMediaFile(dest, 260, "elsewhere\\map.x"), S_OK);
  EXPECT_STREQ(dest, "map.x");
}

TEST_F(MediaSearchTest, TheSdkMediaFolderIsTheLastPlace) {
  Touch(root_ / "sdk" / "Media" / "grass.bmp");
  RegisterSdk((root_ / "sdk").string());
  char dest[260];
  EXPECT_EQ(LocateMediaFile(dest, 260, "textures\\grass.bmp"), S_OK);
  EXPECT_EQ(std::string(dest), (root_ / "sdk").string() + "\\Media\\grass.bmp");
  // Found nowhere: the name that was passed, and file-not-found.
  EXPECT_EQ(LocateMediaFile(dest, 260, "textures\\rock.bmp"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_STREQ(dest, "textures\\rock.bmp");
  EXPECT_EQ(LocateMediaFile(dest, 8, "abc"), E_FAIL);  // no full path fits in 8
}

TEST_F(MediaSearchTest, WithoutAnSdkAMissingFileFailsWithAnEmptyDestination) {
  // Starts with text so that the empty result shows the call cleared it.
  char dest[260] = "junk";
  EXPECT_EQ(LocateMediaFile(dest, 260, "missing.x"), E_FAIL);
  EXPECT_STREQ(dest, "");
}

TEST_F(MediaSearchTest, BadArgumentsAndTinyCapacities) {
  char dest[4] = "abc";
  EXPECT_EQ(LocateMediaFile(nullptr, 260, "a"), E_INVALIDARG);
  EXPECT_EQ(LocateMediaFile(dest, 260, nullptr), E_INVALIDARG);
  EXPECT_EQ(LocateMediaFile(dest, 0, "a"), E_INVALIDARG);
  // None of the three rejected calls wrote to the buffer.
  EXPECT_STREQ(dest, "abc");
  EXPECT_EQ(LocateMediaFile(dest, 1, "a"), E_FAIL);
}

TEST_F(MediaSearchTest, RegistryValuesThatDoNotFit) {
  char dest[32];
  // 40 characters do not fit in 32, so the read itself fails and leaves an empty string. With 26
  // the value fits but the suffix does not, and the bare path stays in the buffer.
  RegisterSdk(std::string(40, 'p'));
  EXPECT_EQ(ReadSdkMediaFolder(dest, 32), E_FAIL);
  EXPECT_STREQ(dest, "");
  RegisterSdk(std::string(26, 'p'));  // 26 + 7 + terminator > 32
  EXPECT_EQ(ReadSdkMediaFolder(dest, 32), E_INVALIDARG);
  EXPECT_EQ(std::string(dest), std::string(26, 'p'));
  // 24 characters, 7 for the suffix and the terminator fill the 32 exactly.
  RegisterSdk(std::string(24, 'p'));
  EXPECT_EQ(ReadSdkMediaFolder(dest, 32), S_OK);
  EXPECT_EQ(std::string(dest), std::string(24, 'p') + "\\Media\\");
  EXPECT_EQ(ReadSdkMediaFolder(nullptr, 32), E_INVALIDARG);
}

TEST(CopyStringCch, CutsAndTerminates) {
  char dest[5];
  EXPECT_EQ(CopyStringCch(dest, "abcdefgh", 5), S_OK);
  EXPECT_STREQ(dest, "abcd");
  EXPECT_EQ(CopyStringCch(dest, "ab", 5), S_OK);
  EXPECT_STREQ(dest, "ab");
  // This held 'd' from the first copy; the shorter copy also zeroes what follows its terminator.
  EXPECT_EQ(dest[3], 0);
  EXPECT_EQ(CopyStringCch(dest, nullptr, 5), E_INVALIDARG);
  EXPECT_EQ(CopyStringCch(dest, "x", 0), E_INVALIDARG);
}

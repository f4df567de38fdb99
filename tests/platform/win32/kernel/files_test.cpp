/*
 * Exercises the Win32 file calls against a real folder tree. The fixture builds a temporary tree
 * with one five-byte file and makes it the current folder, so the relative names in the tests
 * resolve there. The tests open that file under differently spelled names, check failures and
 * their error codes, and expand paths.
 */
#include <windows.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "win32/kernel/files.h"

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's tree.
    root_ = fs::temp_directory_path() / ("winlin-files-" + std::to_string(getpid()));
    fs::create_directories(root_ / "Media" / "Textures");
    std::ofstream(root_ / "Media" / "Textures" / "Grass.BMP") << "grass";
    old_ = fs::current_path();
    fs::current_path(root_);
  }
  void TearDown() override {
    // Leaves the tree before deleting it, so the process is not left in a current folder that no
    // longer exists.
    fs::current_path(old_);
    fs::remove_all(root_);
  }
  fs::path root_, old_;
};

TEST_F(FilesTest, BackslashesAndCaseDifferencesStillFindTheFile) {
  for (const char* name : {"Media\\Textures\\Grass.BMP", "media\\textures\\grass.bmp", "MEDIA/Textures/grass.bmp",
                           ".\\Media\\..\\Media\\Textures\\GRASS.bmp"}) {
    HANDLE h = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << name;
    char buffer[16] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &read, nullptr));
    // Sixteen bytes are requested but the file holds five; the zeroed buffer supplies the
    // terminator for the string comparison.
    EXPECT_EQ(read, 5u);
    EXPECT_STREQ(buffer, "grass");
    EXPECT_TRUE(CloseHandle(h));
  }
}

TEST_F(FilesTest, MissingFilesDriveLettersAndFoldersFail) {
  for (const char* name : {"Media\\nothing.bmp", "C:\\Media\\Textures\\Grass.BMP", "\\\\server\\share\\x", "", "Media"}) {
    // Cleared first, so a nonzero code afterwards must come from this call.
    SetLastError(0);
    EXPECT_EQ(CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE)
        << name;
    EXPECT_NE(GetLastError(), 0u) << name;
  }
  EXPECT_FALSE(CloseHandle((HANDLE)0x1234));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST_F(FilesTest, FullPathNameJoinsTheCurrentFolderAndPointsAtTheFilePart) {
  char buffer[MAX_PATH];
  char* part = nullptr;
  // The fixture creates no folder named sub, so the ".." has to be resolved on the text alone.
  DWORD n = GetFullPathNameA("sub\\..\\Media\\file.x", MAX_PATH, buffer, &part);
  std::string expected = fs::current_path().string() + "/Media/file.x";
  EXPECT_EQ(n, expected.size());
  EXPECT_EQ(std::string(buffer), expected);
  ASSERT_NE(part, nullptr);
  EXPECT_STREQ(part, "file.x");
  // Too small a buffer: the needed size including the terminator.
  EXPECT_EQ(GetFullPathNameA("file.x", 1, buffer, &part), fs::current_path().string().size() + 8);
}

TEST_F(FilesTest, ReadWholeFileReadsEverything) {
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(winlin::ReadWholeFile("media\\TEXTURES\\grass.bmp", &bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "grass");
  EXPECT_FALSE(winlin::ReadWholeFile("media\\none", &bytes));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

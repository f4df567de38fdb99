/*
 * Checks registry reads that are served from a .reg text file. The fixture points WINLIN_REGISTRY
 * at a temporary path, a test writes the file there, and the registry calls then open keys and
 * query values from it. Opening a key has to reflect the file as it is at that moment, because one
 * test rewrites it between opens.
 */
#include <windows.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = fs::temp_directory_path() / ("winlin-reg-" + std::to_string(getpid()) + ".reg");
    // Only the path is set here. No file exists until Write runs, which lets a test start with a
    // missing registry.
    setenv("WINLIN_REGISTRY", path_.c_str(), 1);
  }
  void TearDown() override {
    fs::remove(path_);
    unsetenv("WINLIN_REGISTRY");
  }
  // Binary mode keeps line ends and zero bytes as given. The temporary stream closes at the end of
  // the statement, so the text is on disk before the next registry call.
  void Write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  fs::path path_;
};

TEST_F(RegistryTest, ReadsStringsAndDwordsCaseInsensitively) {
  Write("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\DirectX SDK]\r\n"
        "\"DX9SDK Samples Path\"=\"C:\\\\DXSDK\\\\Samples\"\r\n\"Count\"=dword:0000002a\r\n");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\microsoft\\directx sdk", 0, KEY_READ, &key), ERROR_SUCCESS);
  char value[64];
  DWORD type = 0, size = sizeof value;
  ASSERT_EQ(RegQueryValueExA(key, "dx9sdk samples path", nullptr, &type, (LPBYTE)value, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_SZ);
  EXPECT_STREQ(value, "C:\\DXSDK\\Samples");
  EXPECT_EQ(size, strlen("C:\\DXSDK\\Samples") + 1);
  DWORD count = 0;
  // The size is both input and output: capacity going in, bytes used or needed coming out. It must
  // be set again before each query that relies on it.
  size = sizeof count;
  ASSERT_EQ(RegQueryValueExA(key, "Count", nullptr, &type, (LPBYTE)&count, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_DWORD);
  EXPECT_EQ(count, 42u);
  // Too small a buffer: ERROR_MORE_DATA with the size needed.
  size = 4;
  EXPECT_EQ(RegQueryValueExA(key, "DX9SDK Samples Path", nullptr, &type, (LPBYTE)value, &size), ERROR_MORE_DATA);
  // The value has 16 characters, so 17 bytes are needed with the terminator.
  EXPECT_EQ(size, strlen("C:\\DXSDK\\Samples") + 1);
  EXPECT_EQ(RegQueryValueExA(key, "absent", nullptr, &type, (LPBYTE)value, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, Version5HeaderAndUtf16Files) {
  std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\A\\B]\r\n@=\"default\"\r\n";
  // A little-endian byte order mark. Adding a zero byte after each character gives valid UTF-16
  // because the text is plain ASCII.
  std::string utf16 = "\xFF\xFE";
  for (char c : text) {
    utf16 += c;
    utf16 += '\0';
  }
  Write(utf16);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "A\\B", 0, KEY_READ, &key), ERROR_SUCCESS);
  char value[16];
  DWORD size = sizeof value;
  // A null value name reads the key's default value, written as @ in the file.
  ASSERT_EQ(RegQueryValueExA(key, nullptr, nullptr, nullptr, (LPBYTE)value, &size), ERROR_SUCCESS);
  EXPECT_STREQ(value, "default");
  HKEY parent = nullptr;
  // The file names only A\B, yet its parent A must open as a key too.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "A", 0, KEY_READ, &parent), ERROR_SUCCESS);
  RegCloseKey(parent);
  RegCloseKey(key);
}

TEST_F(RegistryTest, MissingFileMissingKeyAndBrokenFilesFailCleanly) {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  Write("REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software]\n");
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Other", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  for (const char* broken : {"not a registry\n", "REGEDIT4\n[HKEY_NOWHERE\\x]\n", "REGEDIT4\n\"v\"=\"outside\"\n",
                             "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software]\n\"v\"=dword:123456789\n",
                             "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software]\n\"v\"=\"unterminated\n", ""}) {
    Write(broken);
    // A file that is present but malformed gives ERROR_BADDB, unlike the missing file above.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &key), ERROR_BADDB) << broken;
  }
}

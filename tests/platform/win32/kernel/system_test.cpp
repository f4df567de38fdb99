// The kernel's everyday calls: code pages, the stated version and the
// system, memory blocks, messages of error codes, the locale, threads and
// their synchronisation, and folders by Windows-style names.
#include <windows.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <cwchar>
#include <set>
#include <string>

namespace {

TEST(CodePages, Utf8BothWaysWithSizesAndErrors) {
  // The literal is split before the "e" because a hex escape takes every hex digit after it, and
  // "e" is one.
  const char* text = "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x98\x80";  // "Grüße 😀"
  // Seven characters and the terminator make 8. The emoji counts once, so a WCHAR here holds a
  // whole code point and not a UTF-16 unit.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0), 8);  // with the terminator
  WCHAR wide[16];
  ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, 16), 8);
  EXPECT_STREQ(wide, L"Gr\u00FC\u00DFe \U0001F600");
  // Clearing the error first shows that the code read below comes from the failing call. A buffer
  // that is too small gives 0, not the number of characters that fitted.
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, 3), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  // A length of 0 is an error of its own, while -1 means up to the terminator.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, 0, wide, 16), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  // A byte that starts no sequence: U+FFFD, or an error when asked.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xFF" "b", 3, wide, 16), 3);
  EXPECT_EQ(wide[1], (WCHAR)0xFFFD);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF" "b", 3, wide, 16), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_UNICODE_TRANSLATION);

  char narrow[32];
  // In UTF-8 the text takes 12 bytes (two each for U+00FC and U+00DF, four for the emoji) and the
  // terminator makes 13. A null buffer of size 0 only asks for that size.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"Gr\u00FC\u00DFe \U0001F600", -1, nullptr, 0, nullptr, nullptr), 13);
  ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"Gr\u00FC\u00DFe \U0001F600", -1, narrow, 32, nullptr, nullptr), 13);
  EXPECT_STREQ(narrow, text);
  // A surrogate pair is the character it encodes.
  const WCHAR pair[] = {0xD83D, 0xDE00, 0};
  // 0xD83D and 0xDE00 combine to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is four bytes of
  // UTF-8 plus the terminator.
  ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, pair, -1, narrow, 32, nullptr, nullptr), 5);
  EXPECT_STREQ(narrow, "\xF0\x9F\x98\x80");
  BOOL used = FALSE;
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"x", -1, narrow, 32, nullptr, &used), 0);  // not for UTF-8
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST(CodePages, SingleByteCodePagesAndTheDefaultCharacter) {
  WCHAR wide[8];
  // With an explicit length of 2 no terminator is converted or counted. Byte 0x80 tells code page
  // 1252 from Latin-1: here it is the euro sign.
  ASSERT_EQ(MultiByteToWideChar(1252, 0, "\x80\xE9", 2, wide, 8), 2);
  EXPECT_EQ(wide[0], (WCHAR)0x20AC);
  EXPECT_EQ(wide[1], (WCHAR)0xE9);
  char narrow[8] = {};
  BOOL used = FALSE;
  // The euro sign has a place in 1252 but U+2603 has none, so it becomes the default "?" and sets
  // the flag. The result is not terminated, hence the string built from exactly two bytes below.
  ASSERT_EQ(WideCharToMultiByte(1252, 0, L"\u20AC\u2603", 2, narrow, 8, nullptr, &used), 2);
  EXPECT_EQ(std::string(narrow, 2), "\x80?");
  EXPECT_TRUE(used);
  // The flag is still TRUE from the call before, so the call has to write FALSE itself when "#"
  // was not needed.
  ASSERT_EQ(WideCharToMultiByte(28591, 0, L"\u00E9", 1, narrow, 8, "#", &used), 1);
  EXPECT_EQ(narrow[0], '\xE9');
  EXPECT_FALSE(used);
  EXPECT_TRUE(IsValidCodePage(1252));
  EXPECT_TRUE(IsValidCodePage(CP_UTF8));
  EXPECT_FALSE(IsValidCodePage(12345));
  EXPECT_EQ(MultiByteToWideChar(12345, 0, "a", 1, wide, 8), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  // CP_ACP is the locale's code page, which GetLocaleInfo also reports.
  DWORD acp = 0;
  // LOCALE_RETURN_NUMBER stores a binary DWORD in the buffer instead of digits, hence the cast,
  // and the A form counts its size in bytes.
  ASSERT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER, (LPSTR)&acp,
                           sizeof acp),
            (int)sizeof(DWORD));
  EXPECT_EQ(acp, GetACP());
  char name[8];
  // The count of 3 is "en" with its terminator; the test relies on running under an English
  // locale.
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SISO639LANGNAME, name, sizeof name), 3);
  EXPECT_STREQ(name, "en");
  EXPECT_EQ(lstrlenW(L"abc"), 3);
  EXPECT_EQ(lstrcmpiW(L"ABC", L"abc"), 0);
  EXPECT_LT(lstrcmpW(L"ABC", L"abc"), 0);
}

TEST(System, VersionProcessorAndMemory) {
  // The first member states the structure's size and must be set before the call. The size of 3
  // further down fits no known form and is refused.
  OSVERSIONINFOA v = {sizeof v};
  ASSERT_TRUE(GetVersionExA(&v));
  EXPECT_EQ(v.dwMajorVersion, 10u);
  EXPECT_EQ(v.dwMinorVersion, 0u);
  EXPECT_EQ(v.dwPlatformId, (DWORD)VER_PLATFORM_WIN32_NT);
  OSVERSIONINFOEXW vw = {sizeof vw};
  // The EX structure begins with the same fields as the plain one, so the cast is valid, and its
  // larger size asks for the product type as well.
  ASSERT_TRUE(GetVersionExW((LPOSVERSIONINFOW)&vw));
  EXPECT_EQ(vw.dwBuildNumber, v.dwBuildNumber);
  EXPECT_EQ(vw.wProductType, VER_NT_WORKSTATION);
  v.dwOSVersionInfoSize = 3;
  EXPECT_FALSE(GetVersionExA(&v));

  SYSTEM_INFO si;
  GetSystemInfo(&si);
  EXPECT_EQ(si.dwNumberOfProcessors, (DWORD)sysconf(_SC_NPROCESSORS_ONLN));
  EXPECT_EQ(si.dwPageSize, (DWORD)sysconf(_SC_PAGESIZE));
  EXPECT_EQ(si.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);

  MEMORYSTATUSEX m = {sizeof m};
  ASSERT_TRUE(GlobalMemoryStatusEx(&m));
  EXPECT_GT(m.ullTotalPhys, 0u);
  EXPECT_LE(m.ullAvailPhys, m.ullTotalPhys);
  EXPECT_LE(m.dwMemoryLoad, 100u);
  m.dwLength = 0;
  EXPECT_FALSE(GlobalMemoryStatusEx(&m));
  // Unlike the Ex form, this call takes no size from the caller and returns nothing: it fills in
  // dwLength itself.
  MEMORYSTATUS old;
  GlobalMemoryStatus(&old);
  EXPECT_EQ(old.dwLength, sizeof old);
  EXPECT_GT(old.dwTotalPhys, 0u);

  // The union shows one 64-bit value as two halves: 0x123456789 has 0x23456789 in the low 32 bits
  // and 1 above them.
  LARGE_INTEGER li;
  li.QuadPart = 0x123456789LL;
  EXPECT_EQ(li.LowPart, 0x23456789u);
  EXPECT_EQ(li.HighPart, 1);
  EXPECT_EQ(li.u.LowPart, li.LowPart);
}

TEST(Memory, GlobalLocalAndHeapBlocks) {
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
  ASSERT_TRUE(g);
  EXPECT_EQ(GlobalSize(g), 64u);
  auto* p = (char*)GlobalLock(g);
  ASSERT_TRUE(p);
  EXPECT_EQ(p[63], 0);
  strcpy(p, "clip");
  // FALSE here means that the lock count reached zero. Only the last error tells this from a
  // failure, so NO_ERROR is checked too.
  EXPECT_FALSE(GlobalUnlock(g));  // no lock left
  EXPECT_EQ(GetLastError(), (DWORD)NO_ERROR);
  // The handle may change when the block grows, so the result replaces g; the contents move along.
  g = GlobalReAlloc(g, 128, GMEM_MOVEABLE);
  ASSERT_TRUE(g);
  EXPECT_STREQ((char*)GlobalLock(g), "clip");
  GlobalUnlock(g);
  EXPECT_EQ(GlobalFree(g), nullptr);
  int notABlock[8] = {};
  // GlobalFree returns null on success and the handle itself on failure, as for this address that
  // no allocation gave out.
  EXPECT_EQ(GlobalFree(&notABlock[4]), (HGLOBAL)&notABlock[4]);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);

  HLOCAL l = LocalAlloc(LPTR, 16);
  ASSERT_TRUE(l);
  EXPECT_EQ(((char*)l)[15], 0);
  EXPECT_EQ(LocalFree(l), nullptr);

  HANDLE heap = GetProcessHeap();
  auto* h = (int*)HeapAlloc(heap, HEAP_ZERO_MEMORY, 40);
  ASSERT_TRUE(h);
  EXPECT_EQ(h[9], 0);
  EXPECT_EQ(HeapSize(heap, 0, h), 40u);
  // The flag must zero the added part as well: 80 bytes are twenty ints, and h[19] is the last of
  // them.
  h = (int*)HeapReAlloc(heap, HEAP_ZERO_MEMORY, h, 80);
  ASSERT_TRUE(h);
  EXPECT_EQ(h[19], 0);
  EXPECT_TRUE(HeapFree(heap, 0, h));
  EXPECT_TRUE(HeapFree(heap, 0, nullptr));
}

TEST(Messages, FormatMessageForSystemCodesAndStrings) {
  char text[256];
  ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           ERROR_FILE_NOT_FOUND, 0, text, sizeof text, nullptr),
            0u);
  EXPECT_STREQ(text, "The system cannot find the file specified.\r\n");
  // The HRESULT of a system code reads as the code.
  char* allocated = nullptr;
  // With ALLOCATE_BUFFER the text argument is really the address of a pointer, hence the cast, and
  // the caller releases the block with LocalFree. HRESULT_FROM_WIN32 keeps the code in the low 16
  // bits: 5 becomes 0x80070005.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                           (DWORD)HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), 0, (LPSTR)&allocated, 0, nullptr);
  ASSERT_TRUE(allocated);
  EXPECT_EQ(n, strlen(allocated));
  EXPECT_STREQ(allocated, "Access is denied.\r\n");
  LocalFree(allocated);
  // The array form reads one pointer-sized value per insert. A bare %1 is a string, !d! makes %2
  // an integer, %n becomes a line break and %% a percent sign.
  DWORD_PTR args[] = {(DWORD_PTR) "disk", 3};
  ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, "%1 has %2!d! files%n%%",
                           0, 0, text, sizeof text, (va_list*)args),
            0u);
  EXPECT_STREQ(text, "disk has 3 files\r\n%");
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x7777, 0, text, sizeof text, nullptr), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MR_MID_NOT_FOUND);
  WCHAR wide[128];
  ASSERT_GT(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           ERROR_INVALID_PARAMETER, 0, wide, 128, nullptr),
            0u);
  EXPECT_STREQ(wide, L"The parameter is incorrect.\r\n");
  // A program without a message table.
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE, nullptr, 1, 0, text, sizeof text, nullptr), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_RESOURCE_TYPE_NOT_FOUND);
}

// Raised by four threads at once, 10000 times each, so the test expects 40000. A plain increment
// could lose updates. It must be zero when the threads start.
LONG counter = 0;
DWORD WINAPI CountUp(LPVOID arg) {
  for (int i = 0; i < 10000; ++i) InterlockedIncrement(&counter);
  return (DWORD)(uintptr_t)arg;
}

TEST(Threads, ThreadsEventsAndInterlocked) {
  HANDLE threads[4];
  DWORD ids[4];
  for (int i = 0; i < 4; ++i) {
    // The number itself travels in the pointer, not the address of i, which changes while the
    // threads start. Each thread returns it as its exit code, 40 to 43.
    threads[i] = CreateThread(nullptr, 0, CountUp, (LPVOID)(uintptr_t)(40 + i), 0, &ids[i]);
    ASSERT_TRUE(threads[i]);
  }
  EXPECT_EQ(WaitForMultipleObjects(4, threads, TRUE, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(counter, 40000);
  for (int i = 0; i < 4; ++i) {
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(threads[i], &code));
    EXPECT_EQ(code, (DWORD)(40 + i));
    EXPECT_NE(ids[i], GetCurrentThreadId());
    CloseHandle(threads[i]);
  }
  // The second argument chooses manual reset and the third the initial state: the first event
  // starts unset and resets itself after one wait, the second starts set and stays so.
  HANDLE automatic = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE manual = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(automatic, 20), (DWORD)WAIT_TIMEOUT);
  SetEvent(automatic);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(automatic, 0), (DWORD)WAIT_TIMEOUT);  // it reset itself
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  HANDLE both[] = {automatic, manual};
  // The result names the object that ended the wait: the automatic event at index 0 is unset, so
  // the manual one at index 1 is reported.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
  ResetEvent(manual);
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject((HANDLE)&counter, 0), WAIT_FAILED);
  CloseHandle(automatic);
  CloseHandle(manual);

  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));  // the owner may enter again
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  DeleteCriticalSection(&cs);
  LONG v = 5;
  // These calls return the value from before the change: 5 is replaced by 9, adding 3 returns 9
  // and leaves 12, and the exchange returns 12 and leaves 1.
  EXPECT_EQ(InterlockedCompareExchange(&v, 9, 5), 5);
  EXPECT_EQ(v, 9);
  EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
  EXPECT_EQ(InterlockedExchange(&v, 1), 12);
  EXPECT_NE(SetThreadAffinityMask(GetCurrentThread(), 1), 0u);
}

// The sign of life of the Tick thread: it grows only while that thread runs, so an unchanged value
// over a sleep shows that it is suspended.
std::atomic<int> ticks{0};
// The flag is a local of the test, so the test must wait for this thread to end before it returns.
DWORD WINAPI Tick(LPVOID stop) {
  while (!*(std::atomic<bool>*)stop) ++ticks;
  return 7;
}

// Spins until the ticks move on, or gives up after two seconds.
bool TicksMove() {
  int before = ticks;
  for (int i = 0; i < 2000 && ticks == before; ++i) Sleep(1);
  return ticks != before;
}

TEST(Threads, SuspendCountsAtCreationAndWhileRunning) {
  std::atomic<bool> stop{false};
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, Tick, &stop, CREATE_SUSPENDED, &id);
  ASSERT_TRUE(thread);
  EXPECT_NE(id, 0u);
  // Made suspended, it runs none of its routine until resumed as often.
  Sleep(20);
  EXPECT_EQ(ticks, 0);
  // Both calls return the count from before. Creation left it at 1, so this makes it 2, the first
  // resume brings it back to 1 and the thread still waits; only the second resume starts it.
  EXPECT_EQ(SuspendThread(thread), 1u);
  EXPECT_EQ(ResumeThread(thread), 2u);
  EXPECT_EQ(WaitForSingleObject(thread, 10), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_TRUE(TicksMove());
  EXPECT_EQ(ResumeThread(thread), 0u);  // not suspended: nothing changes

  // A running thread stops where it is, and goes on when resumed.
  EXPECT_EQ(SuspendThread(thread), 0u);
  EXPECT_EQ(SuspendThread(thread), 1u);
  // This is read after SuspendThread returned, so the thread must have stopped by then and not
  // merely been asked to, or the count would still move during the sleep.
  int held = ticks;
  Sleep(20);
  EXPECT_EQ(ticks, held);
  EXPECT_EQ(ResumeThread(thread), 2u);
  Sleep(10);
  EXPECT_EQ(ticks, held);
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_TRUE(TicksMove());
  // Each round must find the count back at 0, so a suspend that follows closely on a resume may
  // not see leftovers of the round before.
  for (int i = 0; i < 50; ++i) {  // quickly after one another
    EXPECT_EQ(SuspendThread(thread), 0u);
    EXPECT_EQ(ResumeThread(thread), 1u);
  }

  stop = true;
  EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 7u);
  // A thread that ended only counts.
  EXPECT_EQ(SuspendThread(thread), 0u);
  EXPECT_EQ(ResumeThread(thread), 1u);
  CloseHandle(thread);
  // The ended thread above still had a count because its handle was open. Once closed, the handle
  // is refused with -1.
  EXPECT_EQ(SuspendThread(thread), (DWORD)-1);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_EQ(ResumeThread(nullptr), (DWORD)-1);
}

TEST(Folders, MadeListedAndDeletedByWindowsStyleNames) {
  char temp[MAX_PATH];
  DWORD n = GetTempPathA(MAX_PATH, temp);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(temp[n - 1], '/');
  // The temporary path already ends in a slash, so the name follows directly. The process id keeps
  // test runs at the same time apart.
  std::string dir = std::string(temp) + "WinLinFolders" + std::to_string(getpid());
  ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryA(dir.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  for (const char* name : {"\\One.TXT", "\\two.txt", "\\three.dat"}) {
    HANDLE f = CreateFileA((dir + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written;
    WriteFile(f, "12345", 5, &written, nullptr);
    CloseHandle(f);
  }
  // Only the part after the temporary path is put in capitals, found by comparing addresses within
  // the string. Lookups through it succeed only if letter case is ignored.
  std::string upper = dir;
  for (char& c : upper)
    if (&c >= &upper[strlen(temp)]) c = (char)toupper((unsigned char)c);
  WIN32_FIND_DATAA data;
  // The pattern differs in case from both matching files and leaves out three.dat. Names come back
  // as they were made, and a set is used because their order is not fixed.
  HANDLE find = FindFirstFileA((upper + "\\*.Txt").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  std::set<std::string> names;
  do {
    names.insert(data.cFileName);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_FALSE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  } while (FindNextFileA(find, &data));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
  EXPECT_TRUE(FindClose(find));
  EXPECT_EQ(names, (std::set<std::string>{"One.TXT", "two.txt"}));
  find = FindFirstFileA((dir + "\\*").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  int count = 0;
  do ++count;
  while (FindNextFileA(find, &data));
  FindClose(find);
  EXPECT_EQ(count, 5);  // ".", ".." and the three files
  EXPECT_EQ(FindFirstFileA((dir + "\\*.none").c_str(), &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);

  EXPECT_FALSE(RemoveDirectoryA(dir.c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIR_NOT_EMPTY);
  // This removes One.TXT under another spelling; the next delete, with the exact name, must then
  // fail because both mean the same file.
  EXPECT_TRUE(DeleteFileA((upper + "\\ONE.txt").c_str()));
  EXPECT_FALSE(DeleteFileA((dir + "\\One.TXT").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(DeleteFileA((dir + "\\two.txt").c_str()));
  EXPECT_TRUE(DeleteFileA((dir + "\\three.dat").c_str()));
  EXPECT_TRUE(RemoveDirectoryA(dir.c_str()));
}

}  // namespace

namespace {

TEST(Folders, TheWideFormsTakeWideNames) {
  WCHAR temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  std::wstring dir = std::wstring(temp) + L"WinLinWide\u00E9" + std::to_wstring(getpid());
  ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
  HANDLE f = CreateFileW((dir + L"\\n\u00E4me.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  CloseHandle(f);
  // Only the ASCII letters change case here, while U+00E4 stays as it is. NORMAL is reported when
  // no other attribute applies.
  EXPECT_EQ(GetFileAttributesW((dir + L"\\N\u00E4ME.TXT").c_str()), (DWORD)FILE_ATTRIBUTE_NORMAL);
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((dir + L"\\*.txt").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(data.cFileName, L"n\u00E4me.txt");
  EXPECT_FALSE(FindNextFileW(find, &data));
  FindClose(find);
  WCHAR full[MAX_PATH];
  WCHAR* part = nullptr;
  // The last argument receives a pointer into the full buffer, at the start of the file name, so
  // it is valid only as long as that buffer.
  ASSERT_GT(GetFullPathNameW((dir + L"\\n\u00E4me.txt").c_str(), MAX_PATH, full, &part), 0u);
  ASSERT_TRUE(part);
  EXPECT_STREQ(part, L"n\u00E4me.txt");
  EXPECT_TRUE(DeleteFileW((dir + L"\\n\u00E4me.txt").c_str()));
  EXPECT_TRUE(RemoveDirectoryW(dir.c_str()));
  WCHAR exe[MAX_PATH];
  EXPECT_GT(GetModuleFileNameW(nullptr, exe, MAX_PATH), 0u);
  EXPECT_TRUE(GetCommandLineW());
}

}  // namespace

namespace {

TEST(System, VerifyVersionInfoAgainstTheStatedVersion) {
  OSVERSIONINFOEXW want = {sizeof want};
  want.dwMajorVersion = 6;
  want.dwMinorVersion = 3;
  // The mask starts at zero because each VER_SET_CONDITION adds its condition to what is already
  // there.
  ULONGLONG mask = 0;
  VER_SET_CONDITION(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
  VER_SET_CONDITION(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
  // The major version decides first: 10 is above 6, so the minor 0 against 3 does not matter. With
  // 11 wanted, the major version already fails.
  EXPECT_TRUE(VerifyVersionInfoW(&want, VER_MAJORVERSION | VER_MINORVERSION, mask));  // 10.0 >= 6.3
  want.dwMajorVersion = 11;
  want.dwMinorVersion = 0;
  EXPECT_FALSE(VerifyVersionInfoW(&want, VER_MAJORVERSION | VER_MINORVERSION, mask));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_OLD_WIN_VERSION);
}

}  // namespace

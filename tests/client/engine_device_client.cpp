// A program of the kind a 3-D engine's Win32 device and Direct3D 9 driver
// make, built outside the tree with the README's pkg-config recipe: an
// ANSI window made to a client size and centred, its procedure finding the
// device through GWLP_USERDATA, a key map from virtual keys and scan codes
// with the characters ToUnicode gives, the display modes, the system's
// facts (version, processor, memory, timer), a loader thread started
// suspended and waited for while the messages keep coming, a software
// presentation through StretchDIBits, and a Direct3D 9 driver that checks
// its caps and formats before it makes its device and draws lit
// triangles from memory. It prints what it found on one line.
#include <windows.h>
#include <mmsystem.h>
#include <d3d9.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "winlin/testing.h"

namespace {

// KEY_NONE, the zero value, stands for a virtual key that KeyOf does not map; such key messages
// are still recorded.
enum EngineKey { KEY_NONE, KEY_ESCAPE, KEY_RETURN, KEY_SPACE, KEY_LEFT, KEY_UP, KEY_KEY_W, KEY_KEY_1, KEY_LSHIFT,
                 KEY_RSHIFT, KEY_LCONTROL, KEY_F5, KEY_OEM_PERIOD, KEY_COUNT };

// One entry for each key message, presses and releases alike. `character` stays 0 unless the
// layout gives exactly one UTF-16 unit, and `shift` and `control` are the modifiers' state when
// the message was handled.
struct KeyEvent {
  EngineKey key;
  wchar_t character;
  bool pressed, shift, control;
};

// What the window has received: WndProc writes these fields while Run dispatches, and WinMain
// reads them afterwards, all on one thread. The window keeps a bare pointer to this object, so it
// must outlive the window.
class Device {
 public:
  HWND hwnd = nullptr;
  std::vector<KeyEvent> keys;
  // -1 means no mouse message has come yet; `wheel` is a running sum of notches, positive when
  // turned forward.
  int mouseX = -1, mouseY = -1, wheel = 0;
  bool active = false, resized = false;
  bool Run();
};

// Shift arrives as VK_SHIFT for both sides, so the scan code decides: 0x36 maps to VK_RSHIFT and
// gives KEY_RSHIFT, while 0x2A gives KEY_LSHIFT.
EngineKey KeyOf(WPARAM vk, UINT scan) {
  // The modifiers come as the generic keys; the scan code tells the sides.
  if (vk == VK_SHIFT) return MapVirtualKeyA(scan, MAPVK_VSC_TO_VK_EX) == VK_RSHIFT ? KEY_RSHIFT : KEY_LSHIFT;
  switch (vk) {
    case VK_ESCAPE: return KEY_ESCAPE;
    case VK_RETURN: return KEY_RETURN;
    case VK_SPACE: return KEY_SPACE;
    case VK_LEFT: return KEY_LEFT;
    case VK_UP: return KEY_UP;
    case 'W': return KEY_KEY_W;
    case '1': return KEY_KEY_1;
    case VK_CONTROL: return KEY_LCONTROL;
    case VK_F5: return KEY_F5;
    case VK_OEM_PERIOD: return KEY_OEM_PERIOD;
    default: return KEY_NONE;
  }
}

LRESULT CALLBACK WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_CREATE stores the pointer. Messages such as WM_NCCREATE come before that, which
  // is why the cases below test `dev` before using it.
  Device* dev = (Device*)GetWindowLongPtrA(hwnd, GWLP_USERDATA);
  switch (message) {
    case WM_CREATE: {
      // lpCreateParams is the last argument of CreateWindowExA, here the address of WinMain's
      // Device.
      auto* cs = (CREATESTRUCTA*)lParam;
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, (LONG_PTR)cs->lpCreateParams);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint validates the update region even though nothing is drawn. Without it
      // PeekMessageA would keep producing WM_PAINT and the loop in Run would not end.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 0;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_KEYDOWN:
    case WM_KEYUP: {
      if (!dev) break;
      BYTE state[256];
      GetKeyboardState(state);
      // The low byte of the high word is the scan code; the mask drops the extended, repeat and
      // release flags above it. An lParam of 0x00360001 gives 0x36.
      UINT scan = (UINT)HIWORD(lParam) & 0xFF;
      KeyEvent e = {KeyOf(wParam, scan), 0, message == WM_KEYDOWN || message == WM_SYSKEYDOWN,
                    (state[VK_SHIFT] & 0x80) != 0, (state[VK_CONTROL] & 0x80) != 0};
      WCHAR chars[4];
      HKL layout = GetKeyboardLayout(0);
      // The result is 0 for a key without a character, negative for a dead key and above 1 for
      // several units; in those cases `character` keeps its 0. The key state passed in is what
      // turns 1 into its shifted character.
      if (ToUnicodeEx((UINT)wParam, scan, state, chars, 4, 0, layout) == 1) e.character = chars[0];
      dev->keys.push_back(e);
      // System keys are recorded but still go to the default procedure, which makes Alt
      // combinations such as Alt+F4 work.
      if (message == WM_SYSKEYDOWN || message == WM_SYSKEYUP) return DefWindowProcA(hwnd, message, wParam, lParam);
      return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
      if (dev) {
        // The casts to short keep the sign: a captured mouse left of the client area can report
        // 0xFFFF, which must read as -1 and not 65535.
        dev->mouseX = (short)LOWORD(lParam);
        dev->mouseY = (short)HIWORD(lParam);
      }
      return 0;
    case WM_MOUSEWHEEL:
      if (dev) dev->wheel += (short)HIWORD(wParam) / WHEEL_DELTA;
      return 0;
    case WM_SIZE:
      if (dev) dev->resized = true;
      return 0;
    case WM_ACTIVATE:
      if (dev) dev->active = LOWORD(wParam) != WA_INACTIVE;
      // Goes on to DefWindowProcA, which gives an activated window the keyboard focus; without
      // focus no key messages would reach it.
      break;
    case WM_SYSCOMMAND:
      // No screen saver or monitor power-down while the engine runs.
      if ((wParam & 0xFFF0) == SC_SCREENSAVE || (wParam & 0xFFF0) == SC_MONITORPOWER) return 0;
      break;
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Handles everything waiting and returns without blocking; false means that WM_QUIT was among the
// messages. PeekMessageA, unlike GetMessageA, returns true for WM_QUIT too, so the loop goes on
// until the queue is empty.
bool Device::Run() {
  MSG msg;
  bool quit = false;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A window of the engine's child: its own messages go through too.
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    if (msg.message == WM_QUIT) quit = true;
  }
  return !quit;
}

volatile LONG loaded = 0;
DWORD WINAPI Loader(LPVOID event) {
  // Set before the event is signalled, so whoever wakes on the event already sees 1.
  InterlockedExchange(&loaded, 1);
  SetEvent((HANDLE)event);
  return 0;
}

}  // namespace

// Exit codes: 1 to 4 for a failed window class, window, Direct3D object or device, 5 when the
// shifted 1 was not recorded as exactly one press, and 0 otherwise.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  // The system.
  OSVERSIONINFOEXA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA((OSVERSIONINFOA*)&version);
  typedef BOOL(WINAPI * ProductInfoFn)(DWORD, DWORD, DWORD, DWORD, PDWORD);
  auto productInfo = (ProductInfoFn)(void*)GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetProductInfo");
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  MEMORYSTATUSEX memory = {};
  memory.dwLength = sizeof memory;
  GlobalMemoryStatusEx(&memory);
  LARGE_INTEGER frequency, start;
  bool highResolution = QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0;
  // Pins the thread to the first processor for the starting counter reading; the call returns the
  // previous mask, which is put back straight after.
  DWORD_PTR oldMask = SetThreadAffinityMask(GetCurrentThread(), 1);
  QueryPerformanceCounter(&start);
  SetThreadAffinityMask(GetCurrentThread(), oldMask);
  DWORD startMs = timeGetTime();

  // The window: a client area of 320 x 240, centred on the screen.
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = WndProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
  wc.lpszClassName = "EngineDeviceWin32";
  if (!RegisterClassExA(&wc)) return 1;
  DWORD style = WS_SYSMENU | WS_BORDER | WS_CAPTION | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_MINIMIZEBOX;
  RECT r = {0, 0, 320, 240};
  // Grows the client rectangle by the frame, so left and top turn negative. With a 3-pixel border
  // on each side the width is 323 - (-3) = 326, and on a 1920-pixel screen x is (1920 - 326) / 2 =
  // 797.
  AdjustWindowRect(&r, style, FALSE);
  int width = r.right - r.left, height = r.bottom - r.top;
  int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  Device device;
  device.hwnd = CreateWindowExA(0, wc.lpszClassName, "", style, x, y, width, height, nullptr, nullptr, instance,
                                &device);
  if (!device.hwnd) return 2;
  SetWindowTextA(device.hwnd, "Engine device");
  ShowWindow(device.hwnd, show ? SW_SHOWNORMAL : SW_SHOWNORMAL);
  UpdateWindow(device.hwnd);
  MoveWindow(device.hwnd, x, y, width, height, TRUE);
  SetActiveWindow(device.hwnd);
  SetForegroundWindow(device.hwnd);
  RECT client;
  GetClientRect(device.hwnd, &client);

  // The display modes.
  DEVMODEA mode = {};
  mode.dmSize = sizeof mode;
  // Modes are numbered from 0 and the call fails past the last one, so the first failing index is
  // also the count.
  int modes = 0;
  while (EnumDisplaySettingsA(nullptr, modes, &mode)) ++modes;
  DEVMODEA desktop = {};
  desktop.dmSize = sizeof desktop;
  EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &desktop);
  // CDS_TEST only asks whether the mode would be accepted; the screen does not change.
  LONG test = ChangeDisplaySettingsA(&desktop, CDS_TEST);

  // Input: Shift+1, a period, Escape, a wheel notch and a click.
  namespace user = winlin::testing;
  user::KeyChord({VK_SHIFT}, '1');
  user::KeyPress(VK_OEM_PERIOD);
  user::KeyPress(VK_ESCAPE);
  user::MouseWheel(device.hwnd, 10, 10, WHEEL_DELTA);
  user::Click(device.hwnd, 40, 50);
  device.Run();
  int shiftOne = 0;
  wchar_t shiftOneChar = 0, periodChar = 0;
  bool escape = false;
  // The list also holds the Shift key's own events and the releases, so each test asks for a press
  // of one particular key.
  for (const KeyEvent& e : device.keys) {
    if (e.key == KEY_KEY_1 && e.pressed && e.shift) {
      ++shiftOne;
      shiftOneChar = e.character;
    }
    if (e.key == KEY_OEM_PERIOD && e.pressed) periodChar = e.character;
    if (e.key == KEY_ESCAPE && e.pressed) escape = true;
  }

  // A loader thread made suspended, started, and waited for while the
  // window's messages are still handled.
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE loader = CreateThread(nullptr, 0, Loader, ready, CREATE_SUSPENDED, nullptr);
  bool heldBack = WaitForSingleObject(ready, 20) == WAIT_TIMEOUT && loaded == 0;
  ResumeThread(loader);
  DWORD waited;
  do {
    // With one handle, WAIT_OBJECT_0 means the event and WAIT_OBJECT_0 + 1 means waiting input,
    // which Run handles before the next wait. A timeout or failure also ends the loop.
    waited = MsgWaitForMultipleObjects(1, &ready, FALSE, 5000, QS_ALLINPUT);
    if (waited == WAIT_OBJECT_0 + 1) device.Run();
  } while (waited == WAIT_OBJECT_0 + 1);
  // The event is signalled before the thread function returns, so the thread itself is waited for
  // as well.
  WaitForSingleObject(loader, INFINITE);
  CloseHandle(loader);
  CloseHandle(ready);

  // The software driver's presentation: a 32-bit top-down image.
  std::vector<DWORD> image(64 * 48, 0x00336699);
  BITMAPV4HEADER header = {};
  header.bV4Size = sizeof header;
  header.bV4Width = 64;
  // A negative height puts the first row in memory at the top. The masks below split 0x00336699
  // into red 33, green 66 and blue 99, in hexadecimal.
  header.bV4Height = -48;
  header.bV4Planes = 1;
  header.bV4BitCount = 32;
  header.bV4V4Compression = BI_BITFIELDS;
  header.bV4RedMask = 0x00FF0000;
  header.bV4GreenMask = 0x0000FF00;
  header.bV4BlueMask = 0x000000FF;
  HDC dc = GetDC(device.hwnd);
  int lines = StretchDIBits(dc, 0, 0, 64, 48, 0, 0, 64, 48, image.data(), (BITMAPINFO*)&header, DIB_RGB_COLORS,
                            SRCCOPY);
  ReleaseDC(device.hwnd, dc);

  // The Direct3D 9 driver.
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (!d3d) return 3;
  D3DADAPTER_IDENTIFIER9 adapter;
  d3d->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &adapter);
  D3DCAPS9 caps;
  d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
  D3DDISPLAYMODE current;
  d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &current);
  D3DPRESENT_PARAMETERS present = {};
  present.BackBufferCount = 1;
  present.BackBufferFormat = current.Format;
  present.Windowed = TRUE;
  // Multisampling, which may be chosen below, is allowed only with the discard swap effect. The
  // back buffer size is left at 0, so a windowed device takes the window's client size.
  present.SwapEffect = D3DSWAPEFFECT_DISCARD;
  present.hDeviceWindow = device.hwnd;
  present.EnableAutoDepthStencil = TRUE;
  present.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  // The deepest depth format the adapter takes with this back buffer.
  const D3DFORMAT depths[] = {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D32, D3DFMT_D16};
  for (D3DFORMAT f : depths)
    if (SUCCEEDED(d3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, current.Format, D3DUSAGE_DEPTHSTENCIL,
                                         D3DRTYPE_SURFACE, f)) &&
        SUCCEEDED(d3d->CheckDepthStencilMatch(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, current.Format, current.Format, f))) {
      present.AutoDepthStencilFormat = f;
      break;
    }
  DWORD quality = 0;
  if (SUCCEEDED(d3d->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, current.Format, TRUE,
                                                D3DMULTISAMPLE_4_SAMPLES, &quality)))
    present.MultiSampleType = D3DMULTISAMPLE_4_SAMPLES;
  DWORD behaviour = (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                                                                     : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  IDirect3DDevice9* dev = nullptr;
  // D3DCREATE_FPU_PRESERVE keeps the thread's floating-point precision, which Direct3D 9 may
  // otherwise lower to single.
  HRESULT hr = d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, device.hwnd, behaviour | D3DCREATE_FPU_PRESERVE,
                                 &present, &dev);
  if (FAILED(hr)) {
    // The second attempt drops multisampling and hardware vertex processing but keeps the depth
    // format. `present` then also tells the report that no multisampling is in use.
    present.MultiSampleType = D3DMULTISAMPLE_NONE;
    hr = d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, device.hwnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                           &present, &dev);
  }
  if (FAILED(hr)) return 4;
  struct Vertex {
    float x, y, z, nx, ny, nz;
    D3DCOLOR colour;
    float u, v;
  };
  // The offsets must follow Vertex: six floats end at byte 24, the colour takes 4, and the texture
  // coordinates start at 28, for a stride of 36.
  const D3DVERTEXELEMENT9 elements[] = {
      {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
      {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
      {0, 24, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
      {0, 28, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
      D3DDECL_END()};
  IDirect3DVertexDeclaration9* declaration = nullptr;
  dev->CreateVertexDeclaration(elements, &declaration);
  D3DMATERIAL9 material = {};
  material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
  D3DLIGHT9 light = {};
  light.Type = D3DLIGHT_DIRECTIONAL;
  // Green light along +z meets normals along -z head on, so the diffuse factor is 1. With white
  // vertices and no ambient light the result is pure green, 00FF00.
  light.Diffuse = {0.0f, 1.0f, 0.0f, 1.0f};
  light.Direction = {0.0f, 0.0f, 1.0f};
  // No transforms are set, so these are clip coordinates. The long edge runs along x + y = 2
  // through the corner (1, 1), so one triangle covers the whole target, and its depth of 0.5
  // passes against the cleared 1.0.
  const Vertex triangle[3] = {{-1, -1, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, 1},
                              {-1, 3, 0.5f, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                              {3, -1, 0.5f, 0, 0, -1, 0xFFFFFFFF, 1, 1}};
  const WORD indices[3] = {0, 1, 2};
  // A centre pixel of 000040 in the report means this clear colour was left showing.
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 64), 1.0f, 0);
  HRESULT drew = E_FAIL;
  if (SUCCEEDED(dev->BeginScene())) {
    dev->SetVertexDeclaration(declaration);
    dev->SetMaterial(&material);
    dev->SetLight(0, &light);
    dev->LightEnable(0, TRUE);
    dev->SetRenderState(D3DRS_LIGHTING, TRUE);
    dev->SetRenderState(D3DRS_AMBIENT, 0);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    dev->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    dev->SetRenderState(D3DRS_FOGENABLE, FALSE);
    // Passes the lit colour through unchanged; no texture is bound, and the stage's default
    // operation would involve one.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    drew = dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, indices, D3DFMT_INDEX16, triangle,
                                       sizeof(Vertex));
    dev->EndScene();
  }
  IDirect3DSurface9* back = nullptr;
  DWORD centre = 0;
  if (SUCCEEDED(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) {
    D3DSURFACE_DESC desc;
    back->GetDesc(&desc);
    // A multisampled back buffer is resolved into a plain target first.
    IDirect3DSurface9* resolved = back;
    if (desc.MultiSampleType != D3DMULTISAMPLE_NONE) {
      // GetRenderTargetData does not take a multisampled source. Null here makes the copy below be
      // skipped if the plain target cannot be made.
      resolved = nullptr;
      if (SUCCEEDED(dev->CreateRenderTarget(desc.Width, desc.Height, desc.Format, D3DMULTISAMPLE_NONE, 0, FALSE,
                                            &resolved, nullptr)))
        dev->StretchRect(back, nullptr, resolved, nullptr, D3DTEXF_NONE);
    }
    IDirect3DSurface9* copy = nullptr;
    if (resolved &&
        SUCCEEDED(dev->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                   nullptr)) &&
        SUCCEEDED(dev->GetRenderTargetData(resolved, copy))) {
      D3DLOCKED_RECT locked;
      if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        // Pitch is in bytes and may exceed the row's pixels, so rows are stepped in bytes and
        // columns in DWORDs. A 320 x 240 buffer is read at row 120, column 160, and the mask drops
        // the top byte.
        centre = ((DWORD*)((BYTE*)locked.pBits + locked.Pitch * (desc.Height / 2)))[desc.Width / 2] & 0xFFFFFF;
        copy->UnlockRect();
      }
    }
    if (copy) copy->Release();
    // `resolved` may be the back buffer itself, which is released once, just below.
    if (resolved && resolved != back) resolved->Release();
    back->Release();
  }
  // Read before the frame is shown: a discarded back buffer is undefined
  // after Present.
  dev->Present(nullptr, nullptr, nullptr, nullptr);
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  // The unsigned subtraction stays right even if the millisecond timer wraps past zero between the
  // readings.
  bool timeMoves = now.QuadPart >= start.QuadPart && timeGetTime() - startMs < 60000;

  printf("Windows %lu.%lu, GetProductInfo %s, %lu processor(s), memory %s, timer %s, client %ldx%ld, %d mode(s), "
         "mode test %s, keys: shift+1 '%lc', period '%lc', escape %s, wheel %d, click %d,%d, loader %s, "
         "blit %d lines, depth %s, %s, lit %06lX %s\n",
         (unsigned long)version.dwMajorVersion, (unsigned long)version.dwMinorVersion,
         productInfo ? "found" : "missing", (unsigned long)system.dwNumberOfProcessors,
         memory.ullTotalPhys > 0 ? "known" : "unknown", highResolution && timeMoves ? "runs" : "stopped",
         (long)client.right, (long)client.bottom, modes, test == DISP_CHANGE_SUCCESSFUL ? "passed" : "failed",
         (wint_t)shiftOneChar, (wint_t)periodChar, escape ? "pressed" : "missed", device.wheel, device.mouseX,
         device.mouseY, heldBack && loaded ? "held then ran" : "wrong",
         lines, present.AutoDepthStencilFormat == D3DFMT_D24S8 ? "D24S8" : "other",
         present.MultiSampleType == D3DMULTISAMPLE_4_SAMPLES ? "4 samples" : "no multisampling", (unsigned long)centre,
         SUCCEEDED(drew) ? "drawn" : "failed");

  declaration->Release();
  dev->Release();
  d3d->Release();
  // WM_DESTROY is handled inside this call and posts the quit message, which the last Run takes
  // out while `device` still exists.
  DestroyWindow(device.hwnd);
  device.Run();
  // Only the shifted 1 decides the exit code here; the other findings are in the printed line.
  return shiftOne == 1 ? 0 : 5;
}

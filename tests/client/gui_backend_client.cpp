// A program of the kind an immediate-mode GUI's Win32 and Direct3D 9
// back ends make, built outside the tree with the README's pkg-config
// recipe: a W window procedure that feeds the GUI its mouse (capture,
// leave tracking, both wheels, the cursor shape), its keys (a virtual-key
// map, modifiers, UTF-16 characters, the input method's window), and a
// renderer that draws the GUI's triangles through dynamic vertex and index
// buffers, a state block, a font texture, scissor rectangles and its own
// projection. It prints what the GUI saw and what the frame drew on one
// line.
#define UNICODE
#define _UNICODE
#include <windows.h>
#include <windowsx.h>
#include <imm.h>
#include <dbt.h>
#include <tchar.h>
#include <d3d9.h>
#include <xinput.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "winlin/testing.h"

namespace {

// --- What the GUI library keeps of the input ---------------------------------

enum GuiKey { KeyNone, KeyTab, KeyLeft, KeyRight, KeyUp, KeyDown, KeyHome, KeyEnd, KeyDelete, KeyBackspace,
              // KeyNone stays first because its value 0 serves as "no key" in the window
              // procedure's test, and KeyCount stays last because it sizes GuiInput's keys array.
              KeyEnter, KeyEscape, KeyA, KeyC, KeyV, KeyF1, KeyPad0, KeyCount };

// Input state as the window procedure collects it. Wheel turns, text and leaves accumulate from
// message to message, and a mouse position of -1 means the pointer is outside the window.
struct GuiInput {
  float mouseX = -1, mouseY = -1;
  bool mouseDown[5] = {};
  float wheel = 0, wheelH = 0;
  bool keys[KeyCount] = {};
  bool ctrl = false, shift = false, alt = false, super = false;
  std::wstring text;
  WCHAR pendingSurrogate = 0;
  bool focused = false;
  int cursorShape = 0;  // 0 arrow, 1 text beam, 2 hand
  int leaves = 0;
};
GuiInput gui;

struct BackendData {
  // mouseTracked is the window with a pending leave request, or null when a new request is needed.
  // buttonsDown holds one bit for each button, so that mouse capture can span several buttons held
  // at once.
  HWND hwnd = nullptr;
  HWND mouseTracked = nullptr;
  int buttonsDown = 0;
  INT64 ticksPerSecond = 0, time = 0;
  bool wantPads = true;
  HMODULE xinput = nullptr;
  DWORD(WINAPI* getCapabilities)(DWORD, DWORD, XINPUT_CAPABILITIES*) = nullptr;
  DWORD(WINAPI* getState)(DWORD, XINPUT_STATE*) = nullptr;
};
BackendData backend;

GuiKey KeyOfVirtualKey(WPARAM vk) {
  switch (vk) {
    case VK_TAB: return KeyTab;
    case VK_LEFT: return KeyLeft;
    case VK_RIGHT: return KeyRight;
    case VK_UP: return KeyUp;
    case VK_DOWN: return KeyDown;
    case VK_HOME: return KeyHome;
    case VK_END: return KeyEnd;
    case VK_DELETE: return KeyDelete;
    case VK_BACK: return KeyBackspace;
    case VK_RETURN: return KeyEnter;
    case VK_ESCAPE: return KeyEscape;
    case 'A': return KeyA;
    case 'C': return KeyC;
    case 'V': return KeyV;
    case VK_F1: return KeyF1;
    case VK_NUMPAD0: return KeyPad0;
    default: return KeyNone;
  }
}

// The high bit of GetKeyState is "held down"; the low bit is the toggle state, which must not
// count here.
bool IsVkDown(int vk) { return (::GetKeyState(vk) & 0x8000) != 0; }

// GetKeyState follows the messages this thread has taken from its queue, so the modifiers match
// the key message being handled rather than the keyboard at this instant.
void UpdateModifiers() {
  gui.ctrl = IsVkDown(VK_CONTROL);
  gui.shift = IsVkDown(VK_SHIFT);
  gui.alt = IsVkDown(VK_MENU);
  gui.super = IsVkDown(VK_LWIN) || IsVkDown(VK_RWIN);
}

// The text input position for the input method's window.
void SetImePosition(HWND hwnd, int x, int y) {
  // A window may have no input context, in which case nothing is placed. A context that was
  // obtained has to be released again, which the end of this block does.
  if (HIMC himc = ::ImmGetContext(hwnd)) {
    COMPOSITIONFORM composition = {};
    composition.dwStyle = CFS_FORCE_POSITION;
    composition.ptCurrentPos.x = x;
    composition.ptCurrentPos.y = y;
    ::ImmSetCompositionWindow(himc, &composition);
    CANDIDATEFORM candidate = {};
    // The candidate list gets the same client-area point as the composition, so both appear at the
    // text position.
    candidate.dwStyle = CFS_CANDIDATEPOS;
    candidate.ptCurrentPos = composition.ptCurrentPos;
    ::ImmSetCandidateWindow(himc, &candidate);
    ::ImmReleaseContext(hwnd, himc);
  }
}

// With a null instance LoadCursor returns shared system cursors. They need no destroying, and
// repeated loads give the same handle, which lets main compare the shown cursor with the beam.
void UpdateCursor() {
  LPTSTR shape = IDC_ARROW;
  if (gui.cursorShape == 1) shape = IDC_IBEAM;
  else if (gui.cursorShape == 2) shape = IDC_HAND;
  ::SetCursor(::LoadCursor(nullptr, shape));
}

// Tries the XInput libraries in order and keeps the first that loads. The two function pointers
// are valid only while that library stays loaded, so main frees it at the very end.
void LoadPads() {
  const TCHAR* names[] = {_T("xinput1_4.dll"), _T("xinput1_3.dll"), _T("xinput9_1_0.dll")};
  for (const TCHAR* name : names)
    if ((backend.xinput = ::LoadLibrary(name)) != nullptr) break;
  // With no library the function pointers stay null, which NewFrame checks before it asks for a
  // pad.
  if (!backend.xinput) return;
  backend.getCapabilities = (DWORD(WINAPI*)(DWORD, DWORD, XINPUT_CAPABILITIES*))(void*)::GetProcAddress(
      backend.xinput, "XInputGetCapabilities");
  backend.getState = (DWORD(WINAPI*)(DWORD, XINPUT_STATE*))(void*)::GetProcAddress(backend.xinput, "XInputGetState");
}

void NewFrame() {
  RECT rect;
  ::GetClientRect(backend.hwnd, &rect);
  INT64 now;
  ::QueryPerformanceCounter((LARGE_INTEGER*)&now);
  backend.time = now;
  // The mouse position from the system when the window has the focus
  // (a GUI may also move the pointer itself).
  if (::GetForegroundWindow() == backend.hwnd || ::GetActiveWindow() == backend.hwnd) {
    POINT pos;
    // A system position outside the client area is ignored, so the last position from the mouse
    // messages, or the -1 of a leave, stays in place.
    if (::GetCursorPos(&pos) && ::ScreenToClient(backend.hwnd, &pos) && pos.x >= 0 && pos.y >= 0 &&
        pos.x < rect.right && pos.y < rect.bottom) {
      gui.mouseX = (float)pos.x;
      gui.mouseY = (float)pos.y;
    }
  }
  // Once a query for pad 0 fails, wantPads turns false and later frames skip the query. A
  // WM_DEVICECHANGE that reports changed device nodes turns it on again.
  if (backend.wantPads && backend.getCapabilities) {
    XINPUT_CAPABILITIES caps;
    backend.wantPads = backend.getCapabilities(0, XINPUT_FLAG_GAMEPAD, &caps) == ERROR_SUCCESS;
  }
}

// Gives the index used both for gui.mouseDown and for the bit in buttonsDown: left 0, right 1,
// middle 2, then the two X buttons 3 and 4. Only X button messages carry their button in wParam,
// so they are the fallthrough case and the caller must pass button messages only.
int ButtonOf(UINT msg, WPARAM wParam) {
  if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_LBUTTONUP) return 0;
  if (msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK || msg == WM_RBUTTONUP) return 1;
  if (msg == WM_MBUTTONDOWN || msg == WM_MBUTTONDBLCLK || msg == WM_MBUTTONUP) return 2;
  return GET_XBUTTON_WPARAM(wParam) == XBUTTON1 ? 3 : 4;
}

// Records input and returns nonzero only for a cursor it has set itself. A result of 0 does not
// mean the message is finished: WndProc still passes it on to its own switch and the default
// procedure.
LRESULT GuiWndProcHandler(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_MOUSEMOVE:
      // TrackMouseEvent delivers a single WM_MOUSELEAVE for each request, so the request is made
      // on the first move after entering and not on every move.
      if (backend.mouseTracked != hwnd) {
        TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, hwnd, 0};
        ::TrackMouseEvent(&track);
        backend.mouseTracked = hwnd;
      }
      // The signed macros matter while the mouse is captured: a drag 5 pixels left of the window
      // gives -5, where LOWORD would give 65531.
      gui.mouseX = (float)GET_X_LPARAM(lParam);
      gui.mouseY = (float)GET_Y_LPARAM(lParam);
      return 0;
    case WM_MOUSELEAVE:
      // The leave message used up the tracking request. Clearing the window here makes the next
      // move ask again; otherwise later leaves would go unnoticed.
      backend.mouseTracked = nullptr;
      gui.mouseX = gui.mouseY = -1;
      ++gui.leaves;
      return 0;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDOWN: case WM_XBUTTONDBLCLK: {
      int button = ButtonOf(msg, wParam);
      // Only the first button pressed takes the capture, and not if a window of this thread
      // already has it. Capture keeps the moves and the button-up coming when a drag goes outside
      // the window.
      if (backend.buttonsDown == 0 && ::GetCapture() == nullptr) ::SetCapture(hwnd);
      backend.buttonsDown |= 1 << button;
      gui.mouseDown[button] = true;
      return 0;
    }
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP: case WM_XBUTTONUP: {
      int button = ButtonOf(msg, wParam);
      backend.buttonsDown &= ~(1 << button);
      // Capture ends with the last button. Pressing left then right makes buttonsDown 1 then 3;
      // releasing left leaves 2 and the capture stays, and releasing right gives 0 and lets it go.
      // The owner check avoids releasing another window's capture.
      if (backend.buttonsDown == 0 && ::GetCapture() == hwnd) ::ReleaseCapture();
      gui.mouseDown[button] = false;
      return 0;
    }
    // One notch is WHEEL_DELTA, 120, so a delta of 120 adds 1. The division is in floating point,
    // which keeps the fractions that fine-grained wheels send.
    case WM_MOUSEWHEEL: gui.wheel += (float)GET_WHEEL_DELTA_WPARAM(wParam) / (float)WHEEL_DELTA; return 0;
    // The sign is turned round for the horizontal wheel: a delta of -240 adds +2 to wheelH.
    case WM_MOUSEHWHEEL: gui.wheelH -= (float)GET_WHEEL_DELTA_WPARAM(wParam) / (float)WHEEL_DELTA; return 0;
    case WM_KEYDOWN: case WM_KEYUP: case WM_SYSKEYDOWN: case WM_SYSKEYUP: {
      bool down = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
      // The modifiers are read again for both presses and releases, so gui.ctrl also drops when
      // Ctrl goes up.
      if (wParam < 256) {
        UpdateModifiers();
        WPARAM vk = wParam;
        // The keypad's Enter is the extended Return.
        if (vk == VK_RETURN && (HIWORD(lParam) & KF_EXTENDED)) vk = VK_RETURN;
        UINT scan = (UINT)((lParam >> 16) & 0xFF);
        if (scan && ::MapVirtualKey(scan, MAPVK_VSC_TO_VK) == 0 && vk == 0) return 0;
        // An unmapped key gives KeyNone, which is 0, and the condition skips it.
        if (GuiKey key = KeyOfVirtualKey(vk)) gui.keys[key] = down;
      }
      return 0;
    }
    case WM_SETFOCUS: case WM_KILLFOCUS: gui.focused = msg == WM_SETFOCUS; return 0;
    case WM_CHAR:
      // A Unicode window gets UTF-16: a pair of surrogates is one character.
      if (IS_HIGH_SURROGATE(wParam)) {
        // The first half of a pair is only remembered. U+1F600 arrives as D83D and then DE00, and
        // the two messages together add one question mark to the text.
        gui.pendingSurrogate = (WCHAR)wParam;
      } else if (IS_LOW_SURROGATE(wParam) && gui.pendingSurrogate) {
        gui.text += L'?';  // the GUI's font has no glyphs past the first plane
        gui.pendingSurrogate = 0;
      } else if (wParam > 0 && wParam < 0x10000) {
        // Control codes are kept as well, since only 0 is refused: the code 1 that
        // TranslateMessage makes from Ctrl+A would be appended like a letter.
        gui.text += (WCHAR)wParam;
      }
      return 0;
    case WM_SETCURSOR:
      // Over the borders and the title the answer is 0, so the default procedure can show its own
      // cursors there, such as the sizing arrows.
      if (LOWORD(lParam) == HTCLIENT) {
        UpdateCursor();
        return 1;
      }
      return 0;
    case WM_DEVICECHANGE:
      if ((UINT)wParam == DBT_DEVNODES_CHANGED) backend.wantPads = true;
      return 0;
    case WM_INPUTLANGCHANGE: return 0;
  }
  return 0;
}

// --- The renderer -----------------------------------------------------------

struct GuiVertex {
  // The order of the fields is fixed by kGuiFvf: position, then diffuse colour, then one pair of
  // texture coordinates, 24 bytes in all. A change here needs the same change in the format.
  float pos[3];
  D3DCOLOR col;
  float uv[2];
};
constexpr DWORD kGuiFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// The device objects are null whenever they need creating. RenderGui makes the two buffers on
// demand, but the font texture has to come from CreateFontTexture. The sizes count vertices and
// indices, not bytes, and drawCalls adds up over all frames.
struct Renderer {
  IDirect3DDevice9* device = nullptr;
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  IDirect3DTexture9* font = nullptr;
  int vbSize = 5000, ibSize = 10000;
  int drawCalls = 0;
};
Renderer renderer;

bool CreateFontTexture() {
  const int width = 64, height = 16;
  // The dynamic usage is what allows a texture in the default pool to be locked and filled
  // directly.
  if (renderer.device->CreateTexture(width, height, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                     &renderer.font, nullptr) < 0)
    return false;
  D3DLOCKED_RECT locked;
  if (renderer.font->LockRect(0, &locked, nullptr, 0) != D3D_OK) return false;
  for (int y = 0; y < height; ++y) {
    // Rows are stepped by the pitch in bytes, because the driver may pad a row beyond its 64
    // texels.
    DWORD* row = (DWORD*)((BYTE*)locked.pBits + locked.Pitch * y);
    // A checkerboard of 4 by 4 blocks, white throughout with alpha either 255 or 0. Texel (0,0)
    // gives 0 and is opaque; texel (4,0) gives 1 and is transparent.
    for (int x = 0; x < width; ++x) row[x] = ((x / 4 + y / 4) & 1) ? 0x00FFFFFF : 0xFFFFFFFF;
  }
  renderer.font->UnlockRect(0);
  return true;
}

// Sets every state the GUI's triangles rely on, since the application may have left the device in
// any condition. RenderGui saves the old state before this call and puts it back afterwards.
void SetupRenderState(float width, float height) {
  IDirect3DDevice9* d = renderer.device;
  D3DVIEWPORT9 vp = {0, 0, (DWORD)width, (DWORD)height, 0.0f, 1.0f};
  d->SetViewport(&vp);
  // Null shaders select the fixed-function pipeline, which the vertex format, the transforms and
  // the texture stages below depend on.
  d->SetPixelShader(nullptr);
  d->SetVertexShader(nullptr);
  d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // Without a depth test the order of drawing decides what is on top, so the button covers the
  // panel because it is drawn later.
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_ONE);
  d->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_INVSRCALPHA);
  // Without this the SetScissorRect calls in RenderGui would have no effect and the button would
  // show at its full width.
  d->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  d->SetRenderState(D3DRS_RANGEFOGENABLE, FALSE);
  d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
  d->SetRenderState(D3DRS_CLIPPING, TRUE);
  // Lighting is on by default in Direct3D 9. It has to be off for the vertex colours to be used as
  // they are, as these vertices have no normals.
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  // Texture times vertex colour: where the texel is opaque white, the vertex colour comes through
  // unchanged.
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  // All vertices sample the corner (0,0) with linear filtering. Wrapping would mix in texels from
  // the opposite edges, two of the four transparent, and halve the alpha; clamping keeps to the
  // opaque texel (0,0).
  d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  // An orthographic projection of the display area, with the half-pixel
  // offset of Direct3D 9's pixel centres.
  float l = 0.5f, r = width + 0.5f, t = 0.5f, b = height + 0.5f;
  D3DMATRIX identity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
  // The matrix is for row vectors, with the translation in the last row, and the negative y scale
  // makes y grow downwards. At width 400, x = 8 gives 0.04 - 1.0025 = -0.9625, which is 7.5 in the
  // viewport, so pixel 8, centred on 8, is the first one covered.
  D3DMATRIX projection = {{{2.0f / (r - l), 0, 0, 0, 0, 2.0f / (t - b), 0, 0, 0, 0, 0.5f, 0, (l + r) / (l - r),
                            (t + b) / (b - t), 0.5f, 1.0f}}};
  d->SetTransform(D3DTS_WORLD, &identity);
  d->SetTransform(D3DTS_VIEW, &identity);
  d->SetTransform(D3DTS_PROJECTION, &projection);
}

// One clipped run of the shared index buffer. Runs follow one another, so each command's start is
// the sum of the counts before it.
struct DrawCommand {
  RECT clip;
  UINT indices;
};

// One frame of the GUI: a panel and a button as two quads each clipped to
// its own rectangle.
bool RenderGui(float width, float height) {
  IDirect3DDevice9* d = renderer.device;
  const int quads = 2;
  // The buffer is created only when missing, so the first frame after InvalidateDeviceObjects
  // builds it anew.
  if (!renderer.vb && d->CreateVertexBuffer(renderer.vbSize * sizeof(GuiVertex), D3DUSAGE_DYNAMIC |
                                                D3DUSAGE_WRITEONLY, kGuiFvf, D3DPOOL_DEFAULT, &renderer.vb,
                                            nullptr) < 0)
    return false;
  if (!renderer.ib && d->CreateIndexBuffer(renderer.ibSize * sizeof(WORD), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                           D3DFMT_INDEX16, D3DPOOL_DEFAULT, &renderer.ib, nullptr) < 0)
    return false;
  IDirect3DStateBlock9* saved = nullptr;
  if (d->CreateStateBlock(D3DSBT_ALL, &saved) < 0) return false;
  if (saved->Capture() < 0) return false;
  // The three transforms are also kept by hand, because SetupRenderState replaces all of them.
  D3DMATRIX lastWorld, lastView, lastProjection;
  d->GetTransform(D3DTS_WORLD, &lastWorld);
  d->GetTransform(D3DTS_VIEW, &lastView);
  d->GetTransform(D3DTS_PROJECTION, &lastProjection);

  GuiVertex* vtx;
  WORD* idx;
  // Discarding lets the driver hand out fresh memory instead of waiting for the GPU to finish with
  // the old contents. Everything drawn must therefore be written again: here 8 vertices and 12
  // indices, well within the buffers' sizes.
  if (renderer.vb->Lock(0, quads * 4 * sizeof(GuiVertex), (void**)&vtx, D3DLOCK_DISCARD) < 0) return false;
  if (renderer.ib->Lock(0, quads * 6 * sizeof(WORD), (void**)&idx, D3DLOCK_DISCARD) < 0) return false;
  const float boxes[quads][4] = {{8, 8, 200, 120}, {20, 90, 100, 112}};
  const D3DCOLOR colours[quads] = {D3DCOLOR_RGBA(40, 40, 160, 255), D3DCOLOR_RGBA(200, 120, 40, 255)};
  for (int q = 0; q < quads; ++q) {
    const float* b = boxes[q];
    float corners[4][2] = {{b[0], b[1]}, {b[2], b[1]}, {b[2], b[3]}, {b[0], b[3]}};
    for (int k = 0; k < 4; ++k) {
      vtx[q * 4 + k] = {{corners[k][0], corners[k][1], 0.0f}, colours[q], {0.0f, 0.0f}};
    }
    const WORD quad[6] = {0, 1, 2, 0, 2, 3};
    // Each quad is two triangles over its own four vertices: the first uses 0 1 2 0 2 3, the
    // second 4 5 6 4 6 7.
    for (int k = 0; k < 6; ++k) idx[q * 6 + k] = (WORD)(q * 4 + quad[k]);
  }
  renderer.vb->Unlock();
  renderer.ib->Unlock();
  d->SetStreamSource(0, renderer.vb, 0, sizeof(GuiVertex));
  d->SetIndices(renderer.ib);
  d->SetFVF(kGuiFvf);
  SetupRenderState(width, height);
  // The panel is clipped to the whole display. The button's box runs to x = 100 but its rectangle
  // ends at 60, and as the right edge is exclusive, pixel 59 is the last one drawn.
  const DrawCommand commands[quads] = {{{0, 0, (LONG)width, (LONG)height}, 6}, {{20, 90, 60, 112}, 6}};
  UINT indexOffset = 0;
  for (const DrawCommand& c : commands) {
    d->SetScissorRect(&c.clip);
    d->SetTexture(0, renderer.font);
    // Both commands name all 8 vertices and differ in the start index, 0 and then 6. Six indices
    // make 2 triangles.
    if (d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, quads * 4, indexOffset, c.indices / 3) == D3D_OK)
      ++renderer.drawCalls;
    indexOffset += c.indices;
  }
  d->SetTransform(D3DTS_WORLD, &lastWorld);
  d->SetTransform(D3DTS_VIEW, &lastView);
  d->SetTransform(D3DTS_PROJECTION, &lastProjection);
  saved->Apply();
  // The block must be gone before the device is reset, as a state block still alive makes Reset
  // fail.
  saved->Release();
  return true;
}

// Resources in the default pool have to be released before Reset can succeed. Setting the pointers
// to null makes a second call harmless and tells RenderGui to create its buffers again.
void InvalidateDeviceObjects() {
  if (renderer.vb) renderer.vb->Release();
  if (renderer.ib) renderer.ib->Release();
  if (renderer.font) renderer.font->Release();
  renderer.vb = nullptr;
  renderer.ib = nullptr;
  renderer.font = nullptr;
}

// --- The program ------------------------------------------------------------

IDirect3D9* d3d = nullptr;
// Kept beyond device creation because the later Reset uses the same settings with a new back
// buffer size.
D3DPRESENT_PARAMETERS presentParams = {};
UINT resizeWidth = 0, resizeHeight = 0;

LRESULT WINAPI WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Only a handled WM_SETCURSOR ends here; passing it on would let the default procedure choose
  // the cursor again.
  if (GuiWndProcHandler(hwnd, msg, wParam, lParam) && msg == WM_SETCURSOR) return TRUE;
  switch (msg) {
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED) return 0;
      resizeWidth = (UINT)LOWORD(lParam);
      resizeHeight = (UINT)HIWORD(lParam);
      return 0;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of wParam itself, so they are masked off before the
      // comparison.
      if ((wParam & 0xfff0) == SC_KEYMENU) return 0;  // no menu on Alt
      break;
    case WM_DESTROY: ::PostQuitMessage(0); return 0;
  }
  return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Handles what is queued and returns without waiting. TranslateMessage posts the WM_CHAR messages
// back to the queue, so the same loop delivers them too.
void Pump() {
  MSG msg;
  while (::PeekMessage(&msg, nullptr, 0U, 0U, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessage(&msg);
  }
}

}  // namespace

int main(int, char**) {
  WNDCLASSEXW wc = {sizeof(wc), CS_CLASSDC, WndProc, 0L, 0L, GetModuleHandle(nullptr), nullptr, nullptr, nullptr,
                    nullptr, L"GuiExample", nullptr};
  ::RegisterClassExW(&wc);
  HWND hwnd = ::CreateWindowW(wc.lpszClassName, L"GUI example", WS_OVERLAPPEDWINDOW, 100, 100, 420, 300, nullptr,
                              nullptr, wc.hInstance, nullptr);
  backend.hwnd = hwnd;
  ::QueryPerformanceFrequency((LARGE_INTEGER*)&backend.ticksPerSecond);
  ::QueryPerformanceCounter((LARGE_INTEGER*)&backend.time);
  LoadPads();

  if ((d3d = Direct3DCreate9(D3D_SDK_VERSION)) == nullptr) return 1;
  presentParams.Windowed = TRUE;
  presentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
  presentParams.BackBufferFormat = D3DFMT_UNKNOWN;
  // The device makes its own depth buffer, which the first frame's Clear needs for
  // D3DCLEAR_ZBUFFER.
  presentParams.EnableAutoDepthStencil = TRUE;
  presentParams.AutoDepthStencilFormat = D3DFMT_D16;
  presentParams.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
  if (d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                        &presentParams, &renderer.device) < 0)
    return 2;
  if (!CreateFontTexture()) return 3;
  ::ShowWindow(hwnd, SW_SHOWDEFAULT);
  ::UpdateWindow(hwnd);
  ::SetFocus(hwnd);
  Pump();

  // The user: moves over the window, drags with the left button, turns
  // both wheels, presses Ctrl+A, types "hé" and a character past the
  // first plane, and an input method commits "日".
  namespace user = winlin::testing;
  user::MouseMove(hwnd, 30, 40);
  user::MouseDown(hwnd, 30, 40);
  Pump();
  // Capture and button state are read while the button is still down, because the release further
  // on clears both.
  bool capturedDuringDrag = ::GetCapture() == hwnd;
  bool downDuringDrag = gui.mouseDown[0];
  user::MouseMove(hwnd, 50, 60);
  user::MouseUp(hwnd, 50, 60);
  user::MouseWheel(hwnd, 50, 60, WHEEL_DELTA);
  user::MouseWheel(hwnd, 50, 60, -2 * WHEEL_DELTA, true);
  user::KeyDown(VK_CONTROL);
  user::KeyDown('A');
  Pump();
  // Read before the keys are released, since the next Pump would clear both halves of the chord.
  bool chord = gui.ctrl && gui.keys[KeyA];
  user::KeyUp('A');
  user::KeyUp(VK_CONTROL);
  user::KeyPress('H');
  user::KeyWithCode('E', true, 0, false, U'\u00E9');
  user::KeyWithCode('E', false, 0, false);
  user::KeyWithCode('Q', true, 0, false, U'\U0001F600');
  user::KeyWithCode('Q', false, 0, false);
  user::ImeKey('R');
  // The three bytes are UTF-8 for U+65E5, which fits in a single UTF-16 unit.
  user::CommitText("\xE6\x97\xA5");
  Pump();
  SetImePosition(hwnd, (int)gui.mouseX, (int)gui.mouseY);
  // The shape is set before the move, because the WM_SETCURSOR that comes with a mouse move is
  // what applies it.
  gui.cursorShape = 1;
  user::MouseMove(hwnd, 60, 70);
  Pump();
  HCURSOR shown = ::GetCursor();
  user::MouseLeave();
  Pump();

  // A frame, and a device reset as for a resize.
  NewFrame();
  renderer.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_RGBA(0, 0, 0, 255), 1.0f, 0);
  bool drawn = false;
  if (renderer.device->BeginScene() >= 0) {
    drawn = RenderGui(400.0f, 260.0f);
    renderer.device->EndScene();
  }
  HRESULT presented = renderer.device->Present(nullptr, nullptr, nullptr, nullptr);
  // Order matters: first the release, then Reset, then the font again. The buffers follow by
  // themselves in the next RenderGui.
  InvalidateDeviceObjects();
  presentParams.BackBufferWidth = 320;
  presentParams.BackBufferHeight = 200;
  HRESULT reset = renderer.device->Reset(&presentParams);
  // The font is created only if the reset succeeded, so one flag covers both and guards the second
  // frame.
  bool recreated = reset == D3D_OK && CreateFontTexture();

  // What the renderer left: a pixel of the button, and of the panel clipped
  // off the button's right part.
  std::string pixels = "?";
  IDirect3DSurface9* back = nullptr;
  bool redrawn = false;
  if (recreated && renderer.device->BeginScene() >= 0) {
    renderer.device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_RGBA(0, 0, 0, 255), 1.0f, 0);
    redrawn = RenderGui(320.0f, 200.0f);
    renderer.device->EndScene();
  }
  // This frame is read before any Present, because the discard swap effect leaves the back
  // buffer's contents undefined afterwards.
  if (redrawn && renderer.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back) == D3D_OK) {
    IDirect3DSurface9* copy = nullptr;
    D3DSURFACE_DESC desc;
    back->GetDesc(&desc);
    // The back buffer was not created lockable, so it is copied to a system memory surface.
    // GetRenderTargetData requires the same size and format, hence the description taken from the
    // back buffer.
    if (renderer.device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                     nullptr) == D3D_OK &&
        renderer.device->GetRenderTargetData(back, copy) == D3D_OK) {
      D3DLOCKED_RECT locked;
      if (copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
        auto at = [&](int x, int y) {
          // The mask drops the top byte, which is alpha or unused, and leaves red, green and blue.
          return ((const DWORD*)((const BYTE*)locked.pBits + locked.Pitch * y))[x] & 0xFFFFFF;
        };
        char text[48];
        // (30,100) lies in the visible part of the button, whose colour is C87828. (80,100) is in
        // the button's box but past its clip edge at 60, so the panel's 2828A0 should show there.
        snprintf(text, sizeof text, "%06X/%06X", (unsigned)at(30, 100), (unsigned)at(80, 100));
        pixels = text;
        copy->UnlockRect();
      }
    }
    if (copy) copy->Release();
    back->Release();
  }

  // The length of -1 converts up to and including the terminating zero, so typed ends up as a
  // complete string for printf.
  char typed[64] = "";
  ::WideCharToMultiByte(CP_UTF8, 0, gui.text.c_str(), -1, typed, sizeof typed, nullptr, nullptr);
  std::string units;
  for (WCHAR c : gui.text) {
    char unit[12];
    // The UTF-16 units are printed in hexadecimal as well, so characters that do not show in a
    // terminal can still be told apart.
    snprintf(unit, sizeof unit, units.empty() ? "%X" : " %X", (unsigned)c);
    units += unit;
  }
  printf("drag %s, wheel %+.0f/%+.0f, ctrl+a %s, typed \"%s\" (%s), cursor %s, left %d, pads %s, frame %s %d draws, "
         "present %s, reset %s, pixels %s\n",
         capturedDuringDrag && downDuringDrag && !gui.mouseDown[0] && ::GetCapture() == nullptr ? "captured" : "lost",
         gui.wheel, gui.wheelH, chord ? "held" : "missed", typed, units.c_str(),
         shown == ::LoadCursor(nullptr, IDC_IBEAM) ? "beam" : "other", gui.leaves,
         backend.wantPads ? "found" : "none", drawn ? "drawn" : "failed", renderer.drawCalls,
         presented == D3D_OK ? "ok" : "failed", recreated ? "ok" : "failed", pixels.c_str());

  // The second frame created new buffers and a new font is in place, so they are released once
  // more, before the device and then the Direct3D object.
  InvalidateDeviceObjects();
  renderer.device->Release();
  d3d->Release();
  if (backend.xinput) ::FreeLibrary(backend.xinput);
  ::DestroyWindow(hwnd);
  ::UnregisterClassW(wc.lpszClassName, wc.hInstance);
  return 0;
}

/*
 * Copies a GDI cursor into a 32-bit surface with alpha and hands it to the Direct3D device with
 * its hotspot, optionally stamping a small pattern in the top left corner. The cursor's bitmaps
 * are read into DWORD arrays and merged pixel by pixel into a locked scratch surface. Failures
 * jump to one cleanup block that frees whatever was obtained by then.
 */
#include "util/device_cursor.h"

#include <new>
#include <string.h>

namespace {

// The 12 x 5 corner pattern, one row per image line from the top; bit 15 is
// the leftmost pixel.
const WORD wMask[5] = {0xCCC0, 0xA2A0, 0xA4A0, 0xA2A0, 0xCCC0};

}  // namespace

HRESULT BuildDeviceCursor(IDirect3DDevice9* device, HCURSOR cursor, bool addWatermark) {
  HRESULT hr = E_FAIL;
  ICONINFO iconinfo;
  memset(&iconinfo, 0, sizeof(iconinfo));
  BITMAP bm;
  IDirect3DSurface9* pCursorSurface = NULL;
  DWORD* maskBits = NULL;
  DWORD* colorBits = NULL;
  HDC screenDC = NULL;
  HDC maskDC = NULL;
  HDC colorDC = NULL;
  UINT width = 0, maskHeight = 0, imageHeight = 0;
  bool monochrome = false;
  BITMAPINFO bmi;
  D3DLOCKED_RECT lr;
  HGDIOBJ previous;

  if (!GetIconInfo(cursor, &iconinfo)) goto cleanup;
  if (GetObjectA(iconinfo.hbmMask, sizeof(BITMAP), &bm) == 0) goto cleanup;

  width = (UINT)bm.bmWidth;
  maskHeight = (UINT)bm.bmHeight;
  monochrome = iconinfo.hbmColor == NULL;
  // Without a colour bitmap the mask holds two images, the AND mask above the XOR image, so a 32 x
  // 64 mask makes a 32 x 32 cursor.
  imageHeight = monochrome ? maskHeight / 2 : maskHeight;

  hr = device->CreateOffscreenPlainSurface(width, imageHeight, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH,
                                           &pCursorSurface, NULL);
  if (FAILED(hr)) {
    pCursorSurface = NULL;
    goto cleanup;
  }
  // Back to failure, so that the jumps below do not return the success of the surface creation.
  hr = E_FAIL;

  maskBits = new (std::nothrow) DWORD[(size_t)width * maskHeight];
  if (maskBits == NULL) goto cleanup;

  memset(&bmi, 0, sizeof(bmi));
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = (LONG)width;
  bmi.bmiHeader.biHeight = (LONG)maskHeight;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;

  screenDC = GetDC(NULL);
  maskDC = CreateCompatibleDC(screenDC);
  if (maskDC == NULL) goto cleanup;
  previous = SelectObject(maskDC, iconinfo.hbmMask);
  GetDIBits(maskDC, iconinfo.hbmMask, 0, maskHeight, maskBits, &bmi, DIB_RGB_COLORS);
  SelectObject(maskDC, previous);

  if (!monochrome) {
    colorBits = new (std::nothrow) DWORD[(size_t)width * imageHeight];
    if (colorBits == NULL) goto cleanup;
    colorDC = CreateCompatibleDC(screenDC);
    if (colorDC == NULL) goto cleanup;
    previous = SelectObject(colorDC, iconinfo.hbmColor);
    GetDIBits(colorDC, iconinfo.hbmColor, 0, imageHeight, colorBits, &bmi, DIB_RGB_COLORS);
    SelectObject(colorDC, previous);
  }

  // A surface that cannot be locked has no pixels to write to.
  if (FAILED(pCursorSurface->LockRect(&lr, NULL, 0)) || lr.pBits == NULL) goto cleanup;
  for (UINT y = 0; y < imageHeight; ++y) {
    DWORD* row = (DWORD*)((BYTE*)lr.pBits + (size_t)y * lr.Pitch);
    UINT r = imageHeight - 1 - y;
    for (UINT x = 0; x < width; ++x) {
      DWORD color, mask;
      if (monochrome) {
        color = maskBits[width * r + x];
        mask = maskBits[width * (maskHeight - 1 - y) + x];
      } else {
        color = colorBits[width * r + x];
        mask = maskBits[width * r + x];
      }
      DWORD pixel = mask == 0 ? (color | 0xFF000000) : 0;
      // The OR sets the top bit of each channel: a transparent pixel turns opaque mid grey, and a
      // channel of 0x20 becomes 0xA0.
      if (addWatermark && x < 12 && y < 5 && (wMask[y] & (1 << (15 - x))))
        pixel |= 0xFF808080;
      row[x] = pixel;
    }
  }
  pCursorSurface->UnlockRect();

  hr = device->SetCursorProperties(iconinfo.xHotspot, iconinfo.yHotspot, pCursorSurface);

// Success falls through to here too. GetIconInfo made both bitmaps for this call, so they are
// deleted, while the cursor itself stays the caller's.
cleanup:
  if (iconinfo.hbmMask) DeleteObject(iconinfo.hbmMask);
  if (iconinfo.hbmColor) DeleteObject(iconinfo.hbmColor);
  if (screenDC) ReleaseDC(NULL, screenDC);
  if (colorDC) DeleteDC(colorDC);
  if (maskDC) DeleteDC(maskDC);
  delete[] colorBits;
  delete[] maskBits;
  if (pCursorSurface) pCursorSurface->Release();
  return hr;
}

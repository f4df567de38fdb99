// The glyph atlas: every printable character of the font rendered once by GDI
// into a memory bitmap, copied into an A4R4G4B4 texture, with the cell of each
// character recorded as texture coordinates.
#include <math.h>
#include <string.h>

#include "text/text_font.h"

CTextFont::CTextFont(const CHAR* fontName, DWORD height, DWORD flags)
    : fontHeight(height),
      fontFlags(flags),
      device(NULL),
      texture(NULL),
      vertexBuffer(NULL),
      texWidth(0),
      texHeight(0),
      textScale(1.0f),
      spacing(0),
      savedState(NULL),
      drawState(NULL) {
  faceName[0] = '\0';
  if (fontName != NULL) lstrcpynA(faceName, fontName, 80);
  faceName[79] = '\0';
  // Cells that no glyph fills stay empty rather than holding garbage.
  memset(texCoords, 0, sizeof(texCoords));
}

CTextFont::~CTextFont() {
  InvalidateDeviceResources();
  DestroyDeviceResources();
}

HRESULT CTextFont::CreateDeviceResources(IDirect3DDevice9* pd3dDevice) {
  HRESULT hr;

  device = pd3dDevice;
  textScale = 1.0f;
  memset(texCoords, 0, sizeof(texCoords));
  if (device == NULL) return E_FAIL;

  // A texture big enough for the font's glyphs at that height.
  if (fontHeight > 60)
    texWidth = texHeight = 2048;
  else if (fontHeight > 30)
    texWidth = texHeight = 1024;
  else if (fontHeight > 15)
    texWidth = texHeight = 512;
  else
    texWidth = texHeight = 256;

  // When the device cannot hold it, render the glyphs smaller instead.
  D3DCAPS9 d3dCaps;
  device->GetDeviceCaps(&d3dCaps);
  if (texWidth > d3dCaps.MaxTextureWidth) {
    textScale = (FLOAT)d3dCaps.MaxTextureWidth / (FLOAT)texWidth;
    texWidth = texHeight = d3dCaps.MaxTextureWidth;
  }

  hr = device->CreateTexture(texWidth, texHeight, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &texture, NULL);
  if (FAILED(hr)) {
    texture = NULL;
    return hr;
  }

  // A top-down 32-bit DIB section to render into.
  DWORD* pBitmapBits = NULL;
  BITMAPINFO bmi;
  ZeroMemory(&bmi.bmiHeader, sizeof(BITMAPINFOHEADER));
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = (int)texWidth;
  bmi.bmiHeader.biHeight = -(int)texHeight;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biCompression = BI_RGB;
  bmi.bmiHeader.biBitCount = 32;

  HDC hDC = CreateCompatibleDC(NULL);
  if (hDC == NULL) return E_FAIL;
  HBITMAP hbmBitmap = CreateDIBSection(hDC, &bmi, DIB_RGB_COLORS, (void**)&pBitmapBits, NULL, 0);
  if (hbmBitmap == NULL || pBitmapBits == NULL) {
    if (hbmBitmap != NULL) DeleteObject(hbmBitmap);
    DeleteDC(hDC);
    return E_FAIL;
  }
  SetMapMode(hDC, MM_TEXT);

  // A negative height asks GDI for that character height.
  INT nHeight = -MulDiv((int)fontHeight, (INT)(GetDeviceCaps(hDC, LOGPIXELSY) * textScale), 72);
  DWORD dwBold = (fontFlags & FontBold) ? FW_BOLD : FW_NORMAL;
  DWORD dwItalic = (fontFlags & FontItalic) ? TRUE : FALSE;
  HFONT hFont = CreateFontA(nHeight, 0, 0, 0, dwBold, dwItalic, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, faceName);
  if (hFont == NULL) {
    DeleteObject(hbmBitmap);
    DeleteDC(hDC);
    return E_FAIL;
  }

  HGDIOBJ hbmOld = SelectObject(hDC, hbmBitmap);
  HGDIOBJ hFontOld = SelectObject(hDC, hFont);
  SetTextColor(hDC, RGB(255, 255, 255));
  SetBkColor(hDC, 0x00000000);
  SetTextAlign(hDC, TA_TOP);

  // The margin around each cell: 0.3 of the line height, rounded up. The
  // product is taken wider than float so that a height of 10 gives 4.
  SIZE size;
  char str[2] = "x";
  GetTextExtentPoint32A(hDC, " ", 1, &size);
  spacing = (DWORD)ceil((double)size.cy * (double)0.3f);

  // Glyphs left to right in rows, each cell the glyph's advance box widened
  // by the margin on both sides.
  DWORD x = spacing;
  DWORD y = 0;
  for (CHAR c = 32; c < 127; c++) {
    str[0] = c;
    GetTextExtentPoint32A(hDC, str, 1, &size);
    if ((DWORD)(x + size.cx + spacing) > texWidth) {
      x = spacing;
      y += size.cy + 1;
    }
    ExtTextOutA(hDC, (int)x, (int)y, ETO_OPAQUE, NULL, str, 1, NULL);
    texCoords[c - 32][0] = ((FLOAT)(x - spacing)) / texWidth;
    texCoords[c - 32][1] = ((FLOAT)(y)) / texHeight;
    texCoords[c - 32][2] = ((FLOAT)(x + size.cx + spacing)) / texWidth;
    texCoords[c - 32][3] = ((FLOAT)(y + size.cy)) / texHeight;
    x += size.cx + (2 * spacing);
  }

  // White texels whose alpha is the glyphs' coverage (any channel of the
  // white-on-black bitmap), kept to four bits.
  hr = S_OK;
  D3DLOCKED_RECT d3dlr;
  if (FAILED(texture->LockRect(0, &d3dlr, NULL, 0))) {
    hr = E_FAIL;
  } else {
    BYTE* pDstRow = (BYTE*)d3dlr.pBits;
    for (DWORD row = 0; row < texHeight; row++) {
      WORD* pDst16 = (WORD*)pDstRow;
      for (DWORD col = 0; col < texWidth; col++) {
        BYTE bAlpha = (BYTE)((pBitmapBits[texWidth * row + col] & 0xff) >> 4);
        *pDst16++ = (bAlpha > 0) ? (WORD)((bAlpha << 12) | 0x0fff) : (WORD)0x0000;
      }
      pDstRow += d3dlr.Pitch;
    }
    texture->UnlockRect(0);
  }

  SelectObject(hDC, hbmOld);
  SelectObject(hDC, hFontOld);
  DeleteObject(hbmBitmap);
  DeleteObject(hFont);
  DeleteDC(hDC);
  if (FAILED(hr)) {
    // Without its glyphs the texture would draw garbage.
    texture->Release();
    texture = NULL;
  }
  return hr;
}

HRESULT CTextFont::DestroyDeviceResources() {
  if (texture != NULL) {
    texture->Release();
    texture = NULL;
  }
  device = NULL;
  return S_OK;
}

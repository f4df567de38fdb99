// ASCII text drawn over the scene: a GDI font is rendered once into an alpha
// texture with a table of glyph cells, and strings are drawn as screen-space
// quads from that texture, in batches, with the caller's states put back.
#pragma once

#include <windows.h>
#include <d3d9.h>

// Style flags of the constructor.
#define FontBold 0x0001
#define FontItalic 0x0002
#define FontZEnable 0x0004

// Flags of DrawString.
#define TextCenterX 0x0001
#define TextCenterY 0x0002
#define TextFiltered 0x0008

class CTextFont {
 public:
  CTextFont(const CHAR* fontName, DWORD height, DWORD flags = 0L);
  ~CTextFont();

  // The glyph texture and its coordinate table; they survive device resets.
  HRESULT CreateDeviceResources(IDirect3DDevice9* pd3dDevice);
  // The vertex buffer and the two state blocks, remade after every reset.
  HRESULT RestoreDeviceResources();
  HRESULT InvalidateDeviceResources();
  HRESULT DestroyDeviceResources();

  HRESULT DrawString(FLOAT x, FLOAT y, DWORD color, const CHAR* text, DWORD flags = 0L);

  CTextFont(const CTextFont&) = delete;
  CTextFont& operator=(const CTextFont&) = delete;

  CHAR faceName[80];
  DWORD fontHeight;
  DWORD fontFlags;
  IDirect3DDevice9* device;
  IDirect3DTexture9* texture;
  IDirect3DVertexBuffer9* vertexBuffer;
  DWORD texWidth;
  DWORD texHeight;
  FLOAT textScale;
  FLOAT texCoords[128 - 32][4];
  DWORD spacing;
  IDirect3DStateBlock9* savedState;
  IDirect3DStateBlock9* drawState;

 private:
  void RecordStates();
  FLOAT LineHeight() const;
};

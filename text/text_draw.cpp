// Strings drawn as screen-space textured quads from the glyph atlas, 50
// glyphs to a batch, with the caller's render states saved and put back.
#include "text/text_font.h"

namespace {

// Members follow the order that kFontVertexFvf demands: transformed position, colour, one texture
// pair. DrawString passes the struct's sizeof, 28 bytes, as the stream stride.
struct FontVertex {
  FLOAT x, y, z, rhw;
  DWORD diffuse;
  FLOAT tu, tv;
};
const DWORD kFontVertexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
// The buffer has room for 300 vertices of 32 bytes; 300 font vertices fill it.
const UINT kVertexBufferBytes = 300 * 32;
const DWORD kMaxTriangles = 300 / 3;

// Direct3D 9 puts pixel centres on whole coordinates and texel centres on halves, so the
// half-pixel shift makes texels land squarely on pixels. With rhw at 1 the position is taken as
// final screen space.
inline FontVertex MakeVertex(FLOAT x, FLOAT y, DWORD color, FLOAT tu, FLOAT tv) {
  FontVertex v;
  v.x = x - 0.5f;
  v.y = y - 0.5f;
  v.z = 0.9f;
  v.rhw = 1.0f;
  v.diffuse = color;
  v.tu = tu;
  v.tv = tv;
  return v;
}

// Doubles as the bounds check for texCoords: 32..126 gives indices 0..94 of its 96 rows. Bytes
// above 127 fail too, being negative where CHAR is signed.
inline bool IsDrawable(int k) {
  // DEL (127) has no cell in the atlas.
  return k >= 32 && k < 127;
}

}  // namespace

// Needs the glyph texture in place, since the blocks record its pointer. Old pointers are
// overwritten, not released, so InvalidateDeviceResources has to run before a second call.
HRESULT CTextFont::RestoreDeviceResources() {
  HRESULT hr;
  if (device == NULL) return E_FAIL;

  hr = device->CreateVertexBuffer(kVertexBufferBytes, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT,
                                  &vertexBuffer, NULL);
  if (FAILED(hr)) {
    vertexBuffer = NULL;
    return hr;
  }

  // The same list of states twice: one block to capture and put back the
  // caller's values, one to apply the font's.
  for (UINT which = 0; which < 2; which++) {
    // Between Begin and End the device records the Set calls without applying them. The recorded
    // list also fixes which states a later Capture refreshes, so DrawString puts back only what
    // RecordStates lists.
    device->BeginStateBlock();
    RecordStates();
    device->EndStateBlock(which == 0 ? &savedState : &drawState);
  }
  return S_OK;
}

void CTextFont::RecordStates() {
  device->SetTexture(0, texture);
  device->SetRenderState(D3DRS_ZENABLE, (fontFlags & FontZEnable) ? D3DZB_TRUE : D3DZB_FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHAREF, 0x08);
  device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  // Counter-clockwise triangles are dropped, so DrawString has to emit its corners clockwise on
  // screen.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
  device->SetRenderState(D3DRS_CLIPPING, TRUE);
  device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
  device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
  device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_FOGENABLE, FALSE);
  device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN |
                                                     D3DCOLORWRITEENABLE_BLUE | D3DCOLORWRITEENABLE_ALPHA);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
}

// Default-pool buffers and state blocks have to be gone before a device reset. With the pointers
// cleared, a repeated call does nothing and DrawString returns E_FAIL until the resources are
// restored.
HRESULT CTextFont::InvalidateDeviceResources() {
  if (vertexBuffer != NULL) {
    vertexBuffer->Release();
    vertexBuffer = NULL;
  }
  if (savedState != NULL) {
    savedState->Release();
    savedState = NULL;
  }
  if (drawState != NULL) {
    drawState->Release();
    drawState = NULL;
  }
  return S_OK;
}

// Taken from the cell of the space, row 0 of the table: a v range of 0.125 in a texture 256 high
// gives 32.
FLOAT CTextFont::LineHeight() const { return (texCoords[0][3] - texCoords[0][1]) * texHeight; }

HRESULT CTextFont::DrawString(FLOAT x, FLOAT y, DWORD color, const CHAR* text, DWORD flags) {
  if (device == NULL) return E_FAIL;
  // Without the glyph texture, the vertex buffer or the state blocks (a
  // failed creation or restoration) there is nothing sound to draw.
  if (texture == NULL || vertexBuffer == NULL || savedState == NULL || drawState == NULL || text == NULL)
    return E_FAIL;

  // Capture has to come before Apply, or the font's own values would be saved as the caller's.
  savedState->Capture();
  drawState->Apply();
  device->SetFVF(kFontVertexFvf);
  device->SetPixelShader(NULL);
  device->SetStreamSource(0, vertexBuffer, 0, sizeof(FontVertex));

  if (flags & TextFiltered) {
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  }

  // Centring measures the first line only.
  if (flags & TextCenterX) {
    D3DVIEWPORT9 vp;
    device->GetViewport(&vp);
    FLOAT lineWidth = 0.0f;
    for (const CHAR* p = text; *p != '\0' && *p != '\n'; p++) {
      int k = *p;
      if (!IsDrawable(k)) continue;
      FLOAT tx1 = texCoords[k - 32][0];
      FLOAT tx2 = texCoords[k - 32][2];
      // Same advance as the pen makes below: a cell has a margin on both sides, so one 20 wide
      // with spacing 4 counts 12.
      lineWidth += (tx2 - tx1) * texWidth / textScale - 2 * spacing;
    }
    x = (vp.Width - lineWidth) / 2;
  }
  if (flags & TextCenterY) {
    D3DVIEWPORT9 vp;
    device->GetViewport(&vp);
    y = (vp.Height - LineHeight()) / 2;
  }

  // The quad of a glyph starts one margin left of the pen.
  x -= spacing;
  FLOAT fStartX = x;

  FontVertex* pVertices = NULL;
  DWORD dwNumTriangles = 0;
  // Discard hands out fresh memory while the device may still read the last batch. If the lock
  // fails, pVertices stays NULL and no vertex is written.
  vertexBuffer->Lock(0, 0, (void**)&pVertices, D3DLOCK_DISCARD);

  for (const CHAR* p = text; *p != '\0'; p++) {
    int k = *p;
    if (k == '\n') {
      x = fStartX;
      // A newline is below 32, so the drawable test that follows skips it once the pen has moved.
      y += LineHeight();
    }
    if (!IsDrawable(k)) continue;

    FLOAT tx1 = texCoords[k - 32][0];
    FLOAT ty1 = texCoords[k - 32][1];
    FLOAT tx2 = texCoords[k - 32][2];
    FLOAT ty2 = texCoords[k - 32][3];
    FLOAT w = (tx2 - tx1) * texWidth / textScale;
    FLOAT h = (ty2 - ty1) * texHeight / textScale;

    if (k != ' ' && pVertices != NULL) {
      *pVertices++ = MakeVertex(x + 0, y + h, color, tx1, ty2);
      *pVertices++ = MakeVertex(x + 0, y + 0, color, tx1, ty1);
      *pVertices++ = MakeVertex(x + w, y + h, color, tx2, ty2);
      *pVertices++ = MakeVertex(x + w, y + 0, color, tx2, ty1);
      *pVertices++ = MakeVertex(x + w, y + h, color, tx2, ty2);
      *pVertices++ = MakeVertex(x + 0, y + 0, color, tx1, ty1);
      dwNumTriangles += 2;

      // True once 50 glyphs are in: 49 give 294, which is not above 294, and 50 give 300. Flushing
      // right after a glyph leaves the next one room for its six vertices.
      if (dwNumTriangles * 3 > (kMaxTriangles - 2) * 3) {
        // The buffer is full: draw this batch and start the next one.
        vertexBuffer->Unlock();
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, dwNumTriangles);
        pVertices = NULL;
        vertexBuffer->Lock(0, 0, (void**)&pVertices, D3DLOCK_DISCARD);
        dwNumTriangles = 0;
      }
    }

    x += w - (2 * spacing);
  }

  vertexBuffer->Unlock();
  // Zero when the last quad exactly filled a batch, or when the string had no visible glyph.
  if (dwNumTriangles > 0) device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, dwNumTriangles);

  savedState->Apply();
  return S_OK;
}

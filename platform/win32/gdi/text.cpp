// Fonts and text: logical fonts matched through fontconfig (the common
// Windows faces mapped to their metric-compatible free faces), glyphs from
// FreeType with the platform's metrics (cell height from the font's
// Windows ascent and descent, hinted advance widths), drawn antialiased or
// not as the font's quality asks.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SYNTHESIS_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <strings.h>

#include "win32/gdi/objects.h"
#include "win32/kernel/log.h"

namespace winlin::gdi {

// Turns logical fonts into FreeType faces with GDI's metrics, and measures and draws narrow text
// with them. Resolve does the matching once per font and leaves the face, the pixel size and the
// metrics in this record, which measuring and drawing share along with a cache of advances. A face
// can serve several fonts, so its current size and glyph slot change with every load. The text
// mutex must therefore be held from resolving a font until its glyph has been used; drawing takes
// the target's surface lock inside it.
struct FontData {
  // Null records a failed match, which Resolve does not try again.
  FT_Face face = nullptr;  // shared, owned by the face cache
  int ppem = 0;
  bool synthBold = false;
  bool synthItalic = false;
  bool mono = false;
  int ascent = 0, descent = 0, internalLeading = 0, externalLeading = 0;
  int aveWidth = 0, maxWidth = 0;
  std::string family;
  // Keyed by Unicode code point, in whole pixels. The entries stay valid because a record's size
  // and style do not change once it is resolved.
  std::map<unsigned, int> advances;
};

namespace {

// Allocated and never deleted, so the exit handler in MatchFace can still lock it whatever the
// order of static destruction. It is not recursive: Resolve, LoadGlyph and Advance expect the
// caller to hold it and must not lock it themselves.
std::mutex& TextMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l)) l = nullptr;
    return l;
  }();
  return lib;
}

// Windows faces and the free faces that share their metrics.
const char* MapFace(const char* face) {
  static const struct {
    const char* windows;
    const char* free;
  } table[] = {
      {"Arial", "Liberation Sans"},
      {"Helvetica", "Liberation Sans"},
      {"MS Sans Serif", "Liberation Sans"},
      {"MS Shell Dlg", "Liberation Sans"},
      {"MS Shell Dlg 2", "Liberation Sans"},
      {"Microsoft Sans Serif", "Liberation Sans"},
      {"Tahoma", "Liberation Sans"},
      {"Segoe UI", "Liberation Sans"},
      {"System", "Liberation Sans"},
      {"Arial Narrow", "Liberation Sans Narrow"},
      {"Times New Roman", "Liberation Serif"},
      {"Times", "Liberation Serif"},
      {"MS Serif", "Liberation Serif"},
      {"Courier New", "Liberation Mono"},
      {"Courier", "Liberation Mono"},
      {"Lucida Console", "Liberation Mono"},
      {"Consolas", "Liberation Mono"},
      {"Fixedsys", "Liberation Mono"},
      {"Terminal", "Liberation Mono"},
      {"Verdana", "DejaVu Sans"},
  };
  // An empty name gets the default face. A name missing from the table goes to fontconfig
  // unchanged, which then picks its nearest match.
  if (!face || !*face) return "Liberation Sans";
  for (auto& e : table)
    if (strcasecmp(e.windows, face) == 0) return e.free;
  return face;
}

// One font file can hold several faces, so the path alone would not identify one.
struct FaceKey {
  std::string file;
  int index;
  bool operator<(const FaceKey& o) const { return file < o.file || (file == o.file && index < o.index); }
};

// Opens the face fontconfig finds best for the family, weight and slant;
// tells whether bold or italic must be synthesized.
FT_Face MatchFace(const std::string& family, bool bold, bool italic, bool* synthBold, bool* synthItalic,
                  std::string* matchedFamily) {
  // Names that fontconfig resolves to the same file and index share one FT_Face. The map is
  // constructed before the initialiser below registers its exit handler; exit work runs in reverse
  // order, so the handler still finds the map alive.
  static std::map<FaceKey, FT_Face> faces;
  // A configuration of our own, so that fontconfig's default one (which
  // toolkits share) is neither made nor torn down by GDI.
  static FcConfig* config = [] {
    FcConfig* c = FcInitLoadConfigAndFonts();
    atexit([] {
      std::lock_guard<std::mutex> lock(TextMutex());
      for (auto& [key, face] : faces) FT_Done_Face(face);
      faces.clear();
      if (config) FcConfigDestroy(config);
      config = nullptr;
    });
    return c;
  }();
  bool fcReady = config != nullptr;
  // The configuration is null when loading failed and also after the exit handler has run.
  if (!fcReady || !Library()) return nullptr;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)family.c_str());
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // FcFontMatch needs both substitutions done on the pattern first: the configuration's rules,
  // then the defaults for whatever is still unset.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return nullptr;
  FcChar8* file = nullptr;
  int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
  FcChar8* fam = nullptr;
  FcPatternGetString(match, FC_FILE, 0, &file);
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
  FcPatternGetInteger(match, FC_SLANT, 0, &slant);
  FcPatternGetString(match, FC_FAMILY, 0, &fam);
  // The strings fontconfig returned belong to the match, so the path and family are copied before
  // it is destroyed.
  FaceKey key = {file ? (const char*)file : "", index};
  if (fam) *matchedFamily = (const char*)fam;
  FcPatternDestroy(match);
  *synthBold = bold && weight < FC_WEIGHT_DEMIBOLD;
  *synthItalic = italic && slant == FC_SLANT_ROMAN;
  if (key.file.empty()) return nullptr;
  auto it = faces.find(key);
  if (it != faces.end()) return it->second;
  FT_Face face = nullptr;
  if (FT_New_Face(Library(), key.file.c_str(), key.index, &face)) return nullptr;
  faces[key] = face;
  return face;
}

// Font units to whole pixels, rounded to nearest: 1854 units at 12 ppem in an em of 2048 are
// 10.86, so 11.
int Scale(int units, int ppem, int upem) { return (int)std::lround((double)units * ppem / upem); }

// The font's face and metrics at its size, made at first use.
FontData* Resolve(Font& f) {
  if (f.data) return f.data->face ? f.data.get() : nullptr;
  auto d = std::make_shared<FontData>();
  // Stored before the match is tried, so that a failure is remembered too: later calls find the
  // record without a face and return null at once.
  f.data = d;
  const LOGFONTA& lf = f.logfont;
  std::string family = MapFace(lf.lfFaceName);
  d->face = MatchFace(family, lf.lfWeight >= FW_SEMIBOLD, lf.lfItalic != 0, &d->synthBold, &d->synthItalic,
                      &d->family);
  if (!d->face) {
    fprintf(stderr, "winlin: no font found for \"%s\"\n", lf.lfFaceName);
    return nullptr;
  }
  FT_Face face = d->face;
  int upem = face->units_per_EM ? face->units_per_EM : 2048;
  TT_OS2* os2 = (TT_OS2*)FT_Get_Sfnt_Table(face, FT_SFNT_OS2);
  TT_HoriHeader* hhea = (TT_HoriHeader*)FT_Get_Sfnt_Table(face, FT_SFNT_HHEA);
  // Fonts without an OS/2 table, or with zeros there, fall back to the face's own values. FreeType
  // counts the descender as negative below the baseline, hence the sign change.
  int winAscent = os2 && os2->usWinAscent ? os2->usWinAscent : face->ascender;
  int winDescent = os2 && os2->usWinDescent ? os2->usWinDescent : -face->descender;
  // A negative height asks for the character height (the em), a positive
  // one for the cell height (ascent plus descent).
  int height = lf.lfHeight;
  if (height == 0) height = -12;
  // With an ascent of 1854 and a descent of 434 in an em of 2048, height -16 gives 16 ppem, while
  // height 16 gives 16 * 2048 / 2288, rounded to 14.
  if (height < 0) d->ppem = -height;
  else d->ppem = std::max(1, (int)std::lround((double)height * upem / (winAscent + winDescent)));
  d->ppem = std::min(d->ppem, 2000);
  // The cell is the rounded sum of the Windows ascent and descent, the
  // descent what the rounded ascent leaves of it.
  int cell = Scale(winAscent + winDescent, d->ppem, upem);
  // With the same font at 12 ppem the cell is 13 and the ascent 11, which leaves a descent of 2.
  // Rounding the descent by itself would give 3 and a cell one pixel too tall.
  d->ascent = Scale(winAscent, d->ppem, upem);
  d->descent = std::max(0, cell - d->ascent);
  d->internalLeading = std::max(0, d->ascent + d->descent - d->ppem);
  if (hhea) {
    // The line gap counts only as far as the Windows cell does not already exceed the hhea height.
    // If both heights are 2288 units, a gap of 67 at 32 ppem becomes 1 pixel; a negative remainder
    // becomes 0.
    int gap = hhea->Line_Gap - ((winAscent + winDescent) - (hhea->Ascender - hhea->Descender));
    d->externalLeading = std::max(0, Scale(gap, d->ppem, upem));
  }
  d->aveWidth = os2 ? Scale(os2->xAvgCharWidth, d->ppem, upem) : d->ppem / 2;
  d->maxWidth = Scale(face->max_advance_width, d->ppem, upem);
  d->mono = lf.lfQuality == NONANTIALIASED_QUALITY;
  WINLIN_TRACE("gdi", "font \"%s\" %ld weight %ld -> %s, %d ppem, cell %d", lf.lfFaceName, (long)lf.lfHeight,
               (long)lf.lfWeight, d->family.c_str(), d->ppem, d->ascent + d->descent);
  return d.get();
}

// The text of narrow strings is in the Windows-1252 code page.
unsigned CodePoint(unsigned char c) {
  static const unsigned short high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                          0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  // Outside 0x80 to 0x9F the code page agrees with Unicode, so the byte is its own code point:
  // 0xE9 stays 0xE9, while 0x80 becomes 0x20AC.
  return c >= 0x80 && c < 0xA0 ? high[c - 0x80] : c;
}

FT_Int32 LoadFlags(const FontData& d) {
  // The hinting target goes with the render mode used in LoadGlyph. Measuring and drawing both
  // load with these flags, so widths match the glyphs drawn.
  return FT_LOAD_DEFAULT | (d.mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
}

bool LoadGlyph(FontData& d, unsigned cp, bool render) {
  // Set on every load, because another font sharing this face may have left it at a different
  // size.
  FT_Set_Pixel_Sizes(d.face, 0, (FT_UInt)d.ppem);
  FT_UInt index = FT_Get_Char_Index(d.face, cp);
  // A character the face lacks has index 0, which loads the font's missing-glyph shape instead of
  // failing.
  if (FT_Load_Glyph(d.face, index, LoadFlags(d))) return false;
  // Slant and weight are applied to the outline, so they must come before rendering. The result
  // stays in the face's single glyph slot until the next load on that face.
  if (d.synthItalic) FT_GlyphSlot_Oblique(d.face->glyph);
  if (d.synthBold) FT_GlyphSlot_Embolden(d.face->glyph);
  if (render && FT_Render_Glyph(d.face->glyph, d.mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL)) return false;
  return true;
}

int Advance(FontData& d, unsigned char c) {
  unsigned cp = CodePoint(c);
  auto it = d.advances.find(cp);
  if (it != d.advances.end()) return it->second;
  int adv = 0;
  // FreeType's advance is in 64ths of a pixel; adding 32 rounds to nearest, so 480 (7.5 pixels)
  // becomes 8. A glyph that fails to load is cached with width 0.
  if (LoadGlyph(d, cp, false)) adv = (int)((d.face->glyph->advance.x + 32) >> 6);
  d.advances[cp] = adv;
  return adv;
}

std::shared_ptr<Font> DCFont(HDC dc);

// The resolved font of a DC for a range of character codes, or null.
FontData* RangeFont(HDC dc, UINT first, UINT last, const void* out, std::shared_ptr<Font>* keep) {
  *keep = DCFont(dc);
  // The limit of 255 keeps the callers' casts to unsigned char exact and lets their loops up to
  // and including last come to an end. The returned record belongs to the font, so keep must
  // outlive its use.
  if (!*keep || !out || last < first || last > 255) return nullptr;
  return Resolve(**keep);
}

std::shared_ptr<Font> DCFont(HDC dc) {
  auto d = FindDC(dc);
  if (!d) return nullptr;
  auto f = Find<Font>(d->font, OBJ_FONT);
  // Text still has a font when the DC's handle is null or no longer names one.
  if (!f) f = Find<Font>(GetStockObject(SYSTEM_FONT), OBJ_FONT);
  return f;
}

}  // namespace

// Family and pixel size are those of the matched face, but weight and slant are those asked for in
// the logical font. The outputs are written only on success.
bool ResolvedFace(HFONT font, std::string* family, int* pixels, int* weight, bool* italic) {
  auto f = Find<Font>(font, OBJ_FONT);
  if (!f) return false;
  std::lock_guard<std::mutex> lock(TextMutex());
  FontData* d = Resolve(*f);
  if (!d) return false;
  *family = d->family;
  *pixels = d->ppem;
  *weight = f->logfont.lfWeight ? (int)f->logfont.lfWeight : FW_NORMAL;
  *italic = f->logfont.lfItalic != 0;
  return true;
}

}  // namespace winlin::gdi

using namespace winlin;
using namespace winlin::gdi;

extern "C" {

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lf) {
  if (!lf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto f = std::make_shared<Font>();
  f->type = OBJ_FONT;
  f->logfont = *lf;
  // The caller's name may fill the whole array without a terminator, and later code reads it as a
  // string.
  f->logfont.lfFaceName[LF_FACESIZE - 1] = 0;
  std::lock_guard<std::mutex> lock(TextMutex());
  // A face that cannot be found at all fails here rather than at drawing.
  if (!Resolve(*f)) return nullptr;
  return (HFONT)AddGdiObject(f);
}

HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                         DWORD quality, DWORD pitchAndFamily, LPCSTR face) {
  LOGFONTA lf = {};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = (BYTE)(italic != 0);
  lf.lfUnderline = (BYTE)(underline != 0);
  lf.lfStrikeOut = (BYTE)(strikeOut != 0);
  lf.lfCharSet = (BYTE)charSet;
  lf.lfOutPrecision = (BYTE)outPrecision;
  lf.lfClipPrecision = (BYTE)clipPrecision;
  lf.lfQuality = (BYTE)quality;
  lf.lfPitchAndFamily = (BYTE)pitchAndFamily;
  // Without a name the zeroed field stays empty, which MapFace turns into its default face. Longer
  // names are cut to fit with their terminator.
  if (face) lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
  return CreateFontIndirectA(&lf);
}

BOOL WINAPI GetTextMetricsA(HDC dc, LPTEXTMETRICA tm) {
  auto f = DCFont(dc);
  if (!f || !tm) return FALSE;
  std::lock_guard<std::mutex> lock(TextMutex());
  FontData* d = Resolve(*f);
  if (!d) return FALSE;
  memset(tm, 0, sizeof *tm);
  tm->tmHeight = d->ascent + d->descent;
  tm->tmAscent = d->ascent;
  tm->tmDescent = d->descent;
  tm->tmInternalLeading = d->internalLeading;
  tm->tmExternalLeading = d->externalLeading;
  tm->tmAveCharWidth = d->aveWidth;
  tm->tmMaxCharWidth = d->maxWidth;
  tm->tmWeight = f->logfont.lfWeight ? f->logfont.lfWeight : FW_NORMAL;
  tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFF;
  tm->tmDefaultChar = 0x1F;
  tm->tmBreakChar = 0x20;
  tm->tmItalic = f->logfont.lfItalic;
  tm->tmUnderlined = f->logfont.lfUnderline;
  tm->tmStruckOut = f->logfont.lfStrikeOut;
  // On this platform the low bit set means variable pitch, the reverse of what its constant's name
  // suggests, so fixed-width faces leave it clear.
  tm->tmPitchAndFamily = (BYTE)((FT_IS_FIXED_WIDTH(d->face) ? 0 : 0x01) | 0x06);  // variable pitch, vector, TrueType
  tm->tmCharSet = ANSI_CHARSET;
  return TRUE;
}

int WINAPI GetTextFaceA(HDC dc, int size, LPSTR name) {
  auto f = DCFont(dc);
  if (!f) return 0;
  // Without a buffer the result is the size needed, terminator included; with one it is the length
  // copied, without it. The name is the one requested, not the family matched.
  if (!name) return lstrlenA(f->logfont.lfFaceName) + 1;
  lstrcpynA(name, f->logfont.lfFaceName, size);
  return lstrlenA(name);
}

BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size) {
  auto f = DCFont(dc);
  if (!f || !size || (count > 0 && !text) || count < 0) return FALSE;
  std::lock_guard<std::mutex> lock(TextMutex());
  FontData* d = Resolve(*f);
  if (!d) return FALSE;
  LONG width = 0;
  // A plain sum of advances without kerning, the same sum ExtTextOutA uses when no dx is given. An
  // empty string has width 0 but the full cell height.
  for (int i = 0; i < count; ++i) width += Advance(*d, (unsigned char)text[i]);
  size->cx = width;
  size->cy = d->ascent + d->descent;
  return TRUE;
}

BOOL WINAPI GetCharWidth32A(HDC dc, UINT first, UINT last, LPINT widths) {
  std::lock_guard<std::mutex> lock(TextMutex());
  std::shared_ptr<Font> f;
  FontData* d = RangeFont(dc, first, last, widths, &f);
  if (!d) return FALSE;
  for (UINT c = first; c <= last; ++c) widths[c - first] = Advance(*d, (unsigned char)c);
  return TRUE;
}

BOOL WINAPI GetCharABCWidthsA(HDC dc, UINT first, UINT last, LPABC abc) {
  std::lock_guard<std::mutex> lock(TextMutex());
  std::shared_ptr<Font> f;
  FontData* d = RangeFont(dc, first, last, abc, &f);
  if (!d) return FALSE;
  for (UINT c = first; c <= last; ++c) {
    // Fetched before LoadGlyph, because Advance may itself load a glyph and would overwrite the
    // slot read below.
    int adv = Advance(*d, (unsigned char)c);
    ABC& out = abc[c - first];
    if (LoadGlyph(*d, CodePoint((unsigned char)c), true)) {
      FT_GlyphSlot g = d->face->glyph;
      out.abcA = g->bitmap_left;
      out.abcB = g->bitmap.width;
      // The three widths add up to the advance: advance 7, left bearing 1 and bitmap width 5 leave
      // 1. The value is negative when the glyph reaches past its advance.
      out.abcC = adv - out.abcA - (int)out.abcB;
    } else {
      out = {0, (UINT)adv, 0};
    }
  }
  return TRUE;
}

// Draws text with the DC's font, colours, background mode and alignment.
// Each glyph's coverage blends the text colour over what is there; with an
// opaque background (ETO_OPAQUE with a rectangle, or OPAQUE mode) the cells
// are filled with the background colour first.
BOOL WINAPI ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                        const INT* dx) {
  auto dcData = FindDC(dc);
  auto f = DCFont(dc);
  if (!dcData || !f || (count && !text)) return FALSE;
  std::lock_guard<std::mutex> lock(TextMutex());
  FontData* d = Resolve(*f);
  if (!d) return FALSE;
  std::vector<int> advances(count);
  int width = 0;
  for (UINT i = 0; i < count; ++i) {
    // Caller-given distances replace the font's advances both in the total used for alignment and
    // in the pen's movement.
    advances[i] = dx ? dx[i] : Advance(*d, (unsigned char)text[i]);
    width += advances[i];
  }
  UINT align = dcData->align;
  int left = x;
  // The alignment values share bits: TA_CENTER (6) contains TA_RIGHT (2), so it is compared whole
  // and first. TA_BASELINE (24) contains TA_BOTTOM (8) and is treated the same way below.
  if ((align & TA_CENTER) == TA_CENTER) left = x - width / 2;
  else if (align & TA_RIGHT) left = x - width;
  int baseline;
  if ((align & TA_BASELINE) == TA_BASELINE) baseline = y;
  else if (align & TA_BOTTOM) baseline = y - d->descent;
  else baseline = y + d->ascent;
  int top = baseline - d->ascent;
  {
    // The target holds the surface's lock, and this block ends before NotifyDrawn so that the
    // surface's owner is told with the lock released.
    Target t(dc);
    if (!t.valid()) return FALSE;
    // A copy, since ETO_CLIPPED narrows it further. It never grows beyond the target's own clip,
    // which Target::At requires of every pixel.
    RECT clip = t.clip();
    if ((options & ETO_CLIPPED) && rect) IntersectRect(&clip, &clip, rect);
    uint32_t bk = ToPixel(dcData->bkColor);
    uint32_t fg = ToPixel(dcData->textColor);
    auto fill = [&](RECT r) {
      RECT c;
      if (!IntersectRect(&c, &r, &clip)) return;
      for (int yy = c.top; yy < c.bottom; ++yy)
        for (int xx = c.left; xx < c.right; ++xx) t.At(xx, yy) = bk;
    };
    // The rectangle is filled even when there is no text, and takes the place of the cell
    // background. All filling comes before the first glyph, so no cell covers part of its
    // neighbour.
    if ((options & ETO_OPAQUE) && rect) fill(*rect);
    else if (dcData->bkMode == OPAQUE && count) fill({left, top, left + width, top + d->ascent + d->descent});
    int pen = left;
    for (UINT i = 0; i < count; ++i) {
      unsigned char c = (unsigned char)text[i];
      // Spaces and glyphs that fail to load draw nothing, but the pen still moves on below.
      if (c != ' ' && LoadGlyph(*d, CodePoint(c), true)) {
        FT_GlyphSlot g = d->face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        // bitmap_top counts upwards from the baseline while y grows downwards: baseline 20 and top
        // 9 put the first row at 11.
        int gx = pen + g->bitmap_left, gy = baseline - g->bitmap_top;
        for (int row = 0; row < (int)bm.rows; ++row) {
          int py = gy + row;
          if (py < clip.top || py >= clip.bottom) continue;
          const uint8_t* src = bm.buffer + (ptrdiff_t)row * bm.pitch;
          for (int col = 0; col < (int)bm.width; ++col) {
            int px = gx + col;
            if (px < clip.left || px >= clip.right) continue;
            // Monochrome bitmaps pack eight pixels to a byte, bit 7 leftmost, so column 10 is bit
            // 5 of byte 1. Expanding them to 0 or 255 lets both kinds share the code below.
            unsigned a = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (((src[col / 8] >> (7 - col % 8)) & 1) ? 255 : 0)
                                                             : src[col];
            if (!a) continue;
            uint32_t& o = t.At(px, py);
            if (a == 255) {
              o = fg;
              continue;
            }
            auto mix = [&](int shift) {
              int b = (o >> shift) & 0xFF, fc = (fg >> shift) & 0xFF;
              // Adding 127 rounds the division to nearest: black text with coverage 128 over a
              // white channel gives (255 * 127 + 127) / 255, which is 127.
              return (uint32_t)((b * (255 - (int)a) + fc * (int)a + 127) / 255) << shift;
            };
            o = mix(16) | mix(8) | mix(0);
          }
        }
      }
      pen += advances[i];
    }
    // Underline and strike-out as bars of the text colour.
    int bar = std::max(1, d->ppem / 14);
    auto line = [&](int y0) {
      RECT r = {left, y0, left + width, y0 + bar}, c;
      if (IntersectRect(&c, &r, &clip))
        for (int yy = c.top; yy < c.bottom; ++yy)
          for (int xx = c.left; xx < c.right; ++xx) t.At(xx, yy) = fg;
    };
    if (f->logfont.lfUnderline) line(baseline + 1);
    // A third of the ascent above the baseline: with an ascent of 11 the bar starts 3 rows up.
    if (f->logfont.lfStrikeOut) line(baseline - d->ascent / 3);
  }
  NotifyDrawn(dc);
  return TRUE;
}

BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int count) {
  // Checked before the cast, which would turn a negative count into a huge unsigned one.
  if (count < 0) return FALSE;
  return ExtTextOutA(dc, x, y, 0, nullptr, text, (UINT)count, nullptr);
}

}  // extern "C"

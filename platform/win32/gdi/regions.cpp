// Regions: sets of pixels kept as rectangles that do not overlap, with
// their combinations, tests and filling.
#include <algorithm>
#include <set>

#include "win32/gdi/objects.h"

namespace winlin::gdi {

namespace {

// Keeps each region as a list of non-empty rectangles that do not overlap, and answers every query
// from that list. Creating or setting a region stores one rectangle or none, while CombineRgn
// builds a new list through Combine. The box, the hit tests, the comparison and the filling walk
// the list as it stands. An empty list is a valid region without pixels, which is a different
// result from an unknown handle.
struct Region : GdiObject {
  std::vector<RECT> rects;
};

std::shared_ptr<Region> FindRegion(HRGN h) { return Find<Region>(h, OBJ_REGION); }

// Right and bottom edges lie outside, so rectangles that touch never share a pixel.
bool Inside(const std::vector<RECT>& rects, LONG x, LONG y) {
  for (const RECT& r : rects)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

// Combines two sets cell by cell on the grid of all their edges, then joins
// the cells of each band into runs.
std::vector<RECT> Combine(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode) {
  // The sets sort the edges and drop duplicates. No edge runs through a cell, so testing its
  // top-left corner answers for the whole cell. {0,0,10,10} XOR {5,0,15,10} gives x edges 0, 5,
  // 10, 15 and the runs 0-5 and 10-15.
  std::set<LONG> xs, ys;
  for (auto* set : {&a, &b})
    for (const RECT& r : *set) {
      xs.insert(r.left);
      xs.insert(r.right);
      ys.insert(r.top);
      ys.insert(r.bottom);
    }
  std::vector<LONG> x(xs.begin(), xs.end()), y(ys.begin(), ys.end());
  std::vector<RECT> out;
  // Writing j + 1 < size avoids the unsigned wrap of size - 1 when both inputs are empty.
  for (size_t j = 0; j + 1 < y.size(); ++j) {
    RECT run = {0, 0, 0, 0};
    bool open = false;
    for (size_t i = 0; i + 1 < x.size(); ++i) {
      bool ina = Inside(a, x[i], y[j]), inb = Inside(b, x[i], y[j]);
      bool in = mode == RGN_AND ? ina && inb : mode == RGN_OR ? ina || inb : mode == RGN_XOR ? ina != inb
                : mode == RGN_DIFF ? ina && !inb : ina;
      if (in && !open) {
        run = {x[i], y[j], x[i + 1], y[j + 1]};
        open = true;
      } else if (in) {
        run.right = x[i + 1];
      } else if (open) {
        out.push_back(run);
        open = false;
      }
    }
    // A run that reaches the last edge has no outside cell after it to close it.
    if (open) out.push_back(run);
  }
  // Runs of one band that repeat the band above grow it instead.
  std::vector<RECT> merged;
  // {0,0,10,10} OR {0,5,10,20} is cut at y 5 and 10 into three runs, which grow back into
  // {0,0,10,20}. Kind counts rectangles, so without this step it would call that region complex.
  for (const RECT& r : out) {
    bool grown = false;
    for (RECT& m : merged)
      if (m.left == r.left && m.right == r.right && m.bottom == r.top) {
        m.bottom = r.bottom;
        grown = true;
        break;
      }
    if (!grown) merged.push_back(r);
  }
  return merged;
}

int Kind(const std::vector<RECT>& rects) {
  return rects.empty() ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

RECT Box(const std::vector<RECT>& rects) {
  RECT box = {0, 0, 0, 0};
  for (const RECT& r : rects) {
    // An empty box means that no rectangle has been taken yet; the origin must not be drawn into
    // the union.
    if (IsRectEmpty(&box)) box = r;
    else UnionRect(&box, &box, &r);
  }
  return box;
}
}  // namespace

}  // namespace winlin::gdi

using namespace winlin::gdi;

extern "C" {

HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom) {
  auto r = std::make_shared<Region>();
  r->type = OBJ_REGION;
  // Corners may come in either order. A rectangle without area still yields a valid handle, to an
  // empty region.
  RECT rect = {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  if (!IsRectEmpty(&rect)) r->rects.push_back(rect);
  return (HRGN)AddGdiObject(r);
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) return nullptr;
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL WINAPI SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
  auto r = FindRegion(region);
  if (!r) return FALSE;
  RECT rect = {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  r->rects.clear();
  if (!IsRectEmpty(&rect)) r->rects.push_back(rect);
  return TRUE;
}

int WINAPI CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  auto d = FindRegion(dest), ra = FindRegion(a), rb = FindRegion(b);
  if (!d || !ra || (mode != RGN_COPY && !rb) || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  // Combine returns a fresh list before the assignment, so dest may be the same region as a or b.
  d->rects = mode == RGN_COPY ? ra->rects : Combine(ra->rects, rb->rects, mode);
  return Kind(d->rects);
}

int WINAPI GetRgnBox(HRGN region, LPRECT box) {
  auto r = FindRegion(region);
  if (!r || !box) return ERROR;
  *box = Box(r->rects);
  return Kind(r->rects);
}

int WINAPI OffsetRgn(HRGN region, int dx, int dy) {
  auto r = FindRegion(region);
  if (!r) return ERROR;
  for (RECT& rect : r->rects) OffsetRect(&rect, dx, dy);
  return Kind(r->rects);
}

BOOL WINAPI PtInRegion(HRGN region, int x, int y) {
  auto r = FindRegion(region);
  return r && Inside(r->rects, x, y);
}

BOOL WINAPI RectInRegion(HRGN region, const RECT* rect) {
  auto r = FindRegion(region);
  if (!r || !rect) return FALSE;
  for (const RECT& part : r->rects) {
    RECT i;
    if (IntersectRect(&i, &part, rect)) return TRUE;
  }
  return FALSE;
}

BOOL WINAPI EqualRgn(HRGN a, HRGN b) {
  auto ra = FindRegion(a), rb = FindRegion(b);
  if (!ra || !rb) return ERROR;
  // No pixel in exactly one of the two means equal, however differently their rectangles are cut.
  return Combine(ra->rects, rb->rects, RGN_XOR).empty();
}

BOOL WINAPI FillRgn(HDC dc, HRGN region, HBRUSH brush) {
  auto r = FindRegion(region);
  if (!r) return FALSE;
  for (const RECT& rect : r->rects) FillRect(dc, &rect, brush);
  return TRUE;
}

}  // extern "C"

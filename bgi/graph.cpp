#include "bgi/graph.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/fonts.hpp"
#include "platform/machine.hpp"

extern const DriverImage EgaVgaDriverImage = {"EGAVGA"};

namespace {

// Inclusive, in screen coordinates.
struct Rect {
  int left, top, right, bottom;
};

struct Edge {
  int64_t x0, y0, x1, y1;  // y0 < y1: the edge covers rows y0 .. y1 - 1
};

// Line styles 0..3, pixel i of a line drawn when bit i mod 16 is set, as for
// a user pattern. Dotted, centre and dashed lines begin with blank pixels:
// the reference pictures of RIP art show them so.
constexpr uint16_t kLinePatterns[4] = {0xFFFF, 0xCCCC, 0xFC78, 0xF8F8};

constexpr FillPatternType kFillPatterns[12] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // EmptyFill
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // SolidFill
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // LineFill
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // LtSlashFill
    {0xE0, 0xC1, 0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70},  // SlashFill
    {0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1},  // BkSlashFill
    {0xA5, 0xD2, 0x69, 0xB4, 0x5A, 0x2D, 0x96, 0x4B},  // LtBkSlashFill
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // HatchFill
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // XHatchFill
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},  // InterleaveFill
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // WideDotFill
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // CloseDotFill
};

// Stroked text sizes 1..10 as multiplier / divisor of the font's units.
constexpr int kSizeMul[10] = {3, 2, 3, 1, 4, 5, 2, 5, 3, 4};
constexpr int kSizeDiv[10] = {5, 3, 4, 1, 3, 3, 1, 2, 1, 1};

// sin(k degrees) * 32768, rounded, k = 0..90: the device's integer trig.
// clang-format off
constexpr int kSine[91] = {
    0,     572,   1144,  1715,  2286,  2856,  3425,  3993,  4560,  5126,  5690,  6252,  6813,  7371,
    7927,  8481,  9032,  9580,  10126, 10668, 11207, 11743, 12275, 12803, 13328, 13848, 14365, 14876,
    15384, 15886, 16384, 16877, 17364, 17847, 18324, 18795, 19261, 19720, 20174, 20622, 21063, 21498,
    21926, 22348, 22763, 23170, 23571, 23965, 24351, 24730, 25102, 25466, 25822, 26170, 26510, 26842,
    27166, 27482, 27789, 28088, 28378, 28660, 28932, 29197, 29452, 29698, 29935, 30163, 30382, 30592,
    30792, 30983, 31164, 31336, 31499, 31651, 31795, 31928, 32052, 32166, 32270, 32365, 32449, 32524,
    32588, 32643, 32688, 32723, 32748, 32763, 32768};

// The classic device keeps its flood-fill seeds in a small fixed buffer and
// silently drops what does not fit, which leaves large intricate fills
// unfinished; RIP art was drawn, and looked at, with that limit.
constexpr int kFloodSeeds = 492;

// Arc positions are ranked by quadrant first; each quadrant's own measure
// stays within +-65536.
constexpr int64_t kQuadrantSpan = int64_t{1} << 20;

struct Device {
  bool active = false;
  bool driver_registered = false;
  const bgi::StrokeFont* fonts[5] = {};
  int16_t result = grOk;

  int width = 640, height = 350;
  int x_aspect = 7750, y_aspect = 10000;
  uint8_t* fb = nullptr;

  uint8_t colour = 15;
  uint8_t background = 0;
  uint16_t line_pattern = 0xFFFF;
  uint16_t thickness = NormWidth;
  uint16_t fill_style = SolidFill;
  uint8_t fill_colour = 15;
  FillPatternType fill_pattern = kFillPatterns[SolidFill];
  FillPatternType user_pattern = kFillPatterns[SolidFill];
  Rect viewport{0, 0, 639, 349};
  bool clip = true;
  int16_t cp_x = 0, cp_y = 0;
  uint16_t font = DefaultFont, direction = HorizDir, size = 1;

  // Reused from call to call.
  std::vector<Edge> edges;
  std::vector<const Edge*> active_edges;
  std::vector<int64_t> crossings;
};
// clang-format on

Device g;

// Starts a drawing operation: false (and nothing drawn) without graphics.
bool Begin() {
  pc::Machine& m = pc::machine();
  // The machine may have left the mode under the device's feet.
  if (!g.active || m.graphics_height() != g.height) {
    g.result = grNoInitGraph;
    return false;
  }
  g.fb = m.framebuffer_for_write();
  return true;
}

Rect Screen() { return Rect{0, 0, g.width - 1, g.height - 1}; }
// Where drawing may land: the viewport with clipping, else the screen.
Rect Visible() { return g.clip ? g.viewport : Screen(); }

inline uint8_t& At(int x, int y) { return g.fb[static_cast<size_t>(y) * pc::kGraphicsWidth + static_cast<size_t>(x)]; }

inline void Plot(const Rect& r, int64_t x, int64_t y, uint8_t colour) {
  if (x < r.left || x > r.right || y < r.top || y > r.bottom) return;
  At(static_cast<int>(x), static_cast<int>(y)) = colour;
}

int64_t AbsX(int64_t x) { return x + g.viewport.left; }
int64_t AbsY(int64_t y) { return y + g.viewport.top; }

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// ---- Lines -------------------------------------------------------------------

int OutCode(const Rect& r, int64_t x, int64_t y) {
  return (x < r.left ? 1 : 0) | (x > r.right ? 2 : 0) | (y < r.top ? 4 : 0) | (y > r.bottom ? 8 : 0);
}

// Cohen-Sutherland as the device does it: an end outside is moved onto one
// edge it lies beyond, along the line through the current ends, with integer
// intercepts, until both are inside or both beyond one edge.
bool ClipLine(const Rect& r, int64_t& x1, int64_t& y1, int64_t& x2, int64_t& y2) {
  for (int round = 0; round < 8; ++round) {
    const int c1 = OutCode(r, x1, y1), c2 = OutCode(r, x2, y2);
    if ((c1 | c2) == 0) return true;
    if ((c1 & c2) != 0) return false;
    const bool first = c1 != 0;
    const int c = first ? c1 : c2;
    int64_t x, y;
    if (c & 1) {
      x = r.left;
      y = y1 + (y2 - y1) * (r.left - x1) / (x2 - x1);
    } else if (c & 2) {
      x = r.right;
      y = y1 + (y2 - y1) * (r.right - x1) / (x2 - x1);
    } else if (c & 4) {
      y = r.top;
      x = x1 + (x2 - x1) * (r.top - y1) / (y2 - y1);
    } else {
      y = r.bottom;
      x = x1 + (x2 - x1) * (r.bottom - y1) / (y2 - y1);
    }
    (first ? x1 : x2) = x;
    (first ? y1 : y2) = y;
  }
  return false;
}

// One pixel wide, from the end with the smaller y (the first when level),
// both ends drawn; pixel i only where bit i mod 16 of `pattern` is set.
void ThinLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint16_t pattern, uint8_t colour) {
  const Rect r = Visible();
  if (g.clip && !ClipLine(r, x1, y1, x2, y2)) return;
  if (y2 < y1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int64_t dx = std::llabs(x2 - x1), dy = y2 - y1;
  const int64_t step_x = x2 >= x1 ? 1 : -1;
  const bool x_major = dx >= dy;
  const int64_t major = x_major ? dx : dy, minor = x_major ? dy : dx;

  // Pixel k lies k along the major axis and m(k) = floor((2k minor + major) /
  // (2 major)) along the minor one, as the midpoint stepping gives it; so the
  // stepping can start at the first pixel the screen could hold.
  int64_t first = 0, last = major;
  const int64_t lo = x_major ? r.left : r.top, hi = x_major ? r.right : r.bottom;
  const int64_t start = x_major ? x1 : y1;
  const int64_t step = x_major ? step_x : 1;
  if (step > 0) {
    first = std::max(first, lo - start);
    last = std::min(last, hi - start);
  } else {
    first = std::max(first, start - hi);
    last = std::min(last, start - lo);
  }
  if (first > last) return;
  int64_t m = major == 0 ? 0 : (2 * first * minor + major) / (2 * major);
  int64_t d = 2 * minor * (first + 1) - major - 2 * major * m;
  for (int64_t k = first; k <= last; ++k) {
    if ((pattern >> (k & 15)) & 1) {
      if (x_major) {
        Plot(r, x1 + step_x * k, y1 + m, colour);
      } else {
        Plot(r, x1 + step_x * m, y1 + k, colour);
      }
    }
    if (d >= 0) {
      ++m;
      d -= 2 * major;
    }
    d += 2 * minor;
  }
}

// A line in screen coordinates; a thick one adds the lines one pixel either
// side across its major axis, each with its own pattern and clipping.
void DrawLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint16_t pattern, uint16_t thickness, uint8_t colour) {
  ThinLine(x1, y1, x2, y2, pattern, colour);
  if (thickness != ThickWidth) return;
  if (std::llabs(x2 - x1) >= std::llabs(y2 - y1)) {
    ThinLine(x1, y1 - 1, x2, y2 - 1, pattern, colour);
    ThinLine(x1, y1 + 1, x2, y2 + 1, pattern, colour);
  } else {
    ThinLine(x1 - 1, y1, x2 - 1, y2, pattern, colour);
    ThinLine(x1 + 1, y1, x2 + 1, y2, pattern, colour);
  }
}

void StyledLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  DrawLine(x1, y1, x2, y2, g.line_pattern, g.thickness, g.colour);
}

// ---- Fills ---------------------------------------------------------------------

inline uint8_t FillValue(int x, int y) {
  return (g.fill_pattern[static_cast<size_t>(y & 7)] >> (7 - (x & 7))) & 1 ? g.fill_colour : g.background;
}

// Row y from x1 to x2 (screen coordinates, already inside the screen) in the
// fill pattern, aligned to the screen.
void FillSpan(int y, int x1, int x2) {
  const uint8_t bits = g.fill_pattern[static_cast<size_t>(y & 7)];
  uint8_t* row = &At(0, y);
  for (int x = x1; x <= x2; ++x) row[x] = (bits >> (7 - (x & 7))) & 1 ? g.fill_colour : g.background;
}

void FillSpanClipped(const Rect& r, int64_t y, int64_t x1, int64_t x2) {
  if (y < r.top || y > r.bottom) return;
  x1 = std::max<int64_t>(x1, r.left);
  x2 = std::min<int64_t>(x2, r.right);
  if (x1 <= x2) FillSpan(static_cast<int>(y), static_cast<int>(x1), static_cast<int>(x2));
}

// Keeps an edge for the scanline fill if it crosses a row that can be drawn.
void AddEdge(const Rect& r, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  if (y0 == y1) return;
  if (y0 > y1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  if (y1 - 1 < r.top || y0 > r.bottom) return;
  g.edges.push_back(Edge{x0, y0, x1, y1});
}

// Even-odd fill of g.edges: on each row every edge with y0 <= y < y1 crosses
// at x0 + (y - y0)(x1 - x0)/(y1 - y0), truncated; the pixels between pairs of
// crossings, both included, take the fill.
void ScanlineFill(const Rect& r) {
  if (g.edges.empty()) return;
  std::sort(g.edges.begin(), g.edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
  int64_t y_end = 0;
  for (const Edge& e : g.edges) y_end = std::max(y_end, e.y1);
  int64_t y = std::max<int64_t>(g.edges.front().y0, r.top);
  const int64_t last = std::min<int64_t>(y_end - 1, r.bottom);
  size_t next = 0;
  g.active_edges.clear();
  for (; y <= last; ++y) {
    while (next < g.edges.size() && g.edges[next].y0 <= y) g.active_edges.push_back(&g.edges[next++]);
    std::erase_if(g.active_edges, [y](const Edge* e) { return e->y1 <= y; });
    g.crossings.clear();
    for (const Edge* e : g.active_edges) g.crossings.push_back(e->x0 + (y - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0));
    std::sort(g.crossings.begin(), g.crossings.end());
    for (size_t i = 0; i + 1 < g.crossings.size(); i += 2) FillSpanClipped(r, y, g.crossings[i], g.crossings[i + 1]);
  }
  g.edges.clear();
}

// The figure of a point list: a vertex equal to the first of its figure
// closes that figure and the next vertex starts a new one, with no line to
// it; a repeat of a figure's first vertex at once is ignored. `close` adds the
// line that closes the last figure.
template <typename Segment>
void PolygonSegments(uint16_t count, const PointType* points, bool close, Segment&& segment) {
  if (count == 0 || points == nullptr) return;
  PointType first = points[0], previous = points[0];
  int in_figure = 1;
  bool closed = false;
  for (uint16_t i = 1; i < count; ++i) {
    const PointType p = points[i];
    if (closed) {
      first = previous = p;
      in_figure = 1;
      closed = false;
      continue;
    }
    const bool is_first = p.X == first.X && p.Y == first.Y;
    if (is_first && in_figure == 1) continue;
    segment(previous, p);
    ++in_figure;
    closed = is_first;
    previous = p;
  }
  if (close && !closed && in_figure > 1) segment(previous, first);
}

// ---- Ellipses --------------------------------------------------------------------

// The device's two-region integer ellipse in steps of (x, y) offsets from
// the centre, from (0, b) to (a, 0), a and b of 0 taken as 1.
template <typename Step>
void Rasterise(int64_t a, int64_t b, Step&& step) {
  a = std::max<int64_t>(a, 1);
  b = std::max<int64_t>(b, 1);
  const int64_t big = std::max(a, b);
  const int64_t k = 100 * big * big;
  const int64_t sx = k / a / a, sy = k / b / b;
  const int64_t t = sy * b;
  int64_t x = 0, y = b, err = t * b - k, delta = 2 * t, acc = 0;
  do {
    step(x, y);
    const int64_t inc = acc + sx;
    const int64_t thr = delta - sy;
    if (2 * err + 2 * inc >= thr) {
      --y;
      err -= thr;
      delta = thr - sy;
    }
    ++x;
    err += inc;
    acc = inc + sx;
  } while (acc < delta);
  while (y >= 0) {
    step(x, y);
    const int64_t inc = acc + sx;
    const int64_t thr = delta - sy;
    if (inc / 2 + err <= thr) {
      ++x;
      err += inc;
      acc = inc + sx;
    }
    --y;
    err -= thr;
    delta = thr - sy;
  }
}

// Where an ellipse's outline lies against a rectangle: wholly apart from it,
// crossing it, or all round it. The raster traces sx x^2 + sy y^2 = k to
// within a pixel (its scale factors are rounded, which moves a huge outline
// far from the radii given), so the test uses the same terms, with a margin.
enum class Reach { Apart, Crosses, Around };

Reach EllipseReach(const Rect& r, int64_t cx, int64_t cy, int64_t a, int64_t b) {
  a = std::max<int64_t>(a, 1);
  b = std::max<int64_t>(b, 1);
  const int64_t big = std::max(a, b);
  const long double k = 100.0L * static_cast<long double>(big) * static_cast<long double>(big);
  const long double sx = static_cast<long double>(100 * big * big / a / a);
  const long double sy = static_cast<long double>(100 * big * big / b / b);
  constexpr int64_t kMargin = 4;
  const int64_t reach_x = static_cast<int64_t>(std::sqrt(k / sx)) + kMargin;
  const int64_t reach_y = static_cast<int64_t>(std::sqrt(k / sy)) + kMargin;
  if (cx + reach_x < r.left || cx - reach_x > r.right || cy + reach_y < r.top || cy - reach_y > r.bottom) {
    return Reach::Apart;
  }
  auto well_inside = [&](int64_t x, int64_t y) {
    const long double dx = static_cast<long double>(x - cx), dy = static_cast<long double>(y - cy);
    return sx * dx * dx + sy * dy * dy < k;
  };
  const int64_t left = r.left - kMargin, right = r.right + kMargin, top = r.top - kMargin, bottom = r.bottom + kMargin;
  if (well_inside(left, top) && well_inside(right, top) && well_inside(left, bottom) && well_inside(right, bottom)) {
    return Reach::Around;  // convex: all of the rectangle is inside
  }
  return Reach::Crosses;
}

int Sine(int degrees) {
  degrees %= 360;
  if (degrees <= 90) return kSine[degrees];
  if (degrees <= 180) return kSine[180 - degrees];
  if (degrees <= 270) return -kSine[degrees - 180];
  return -kSine[360 - degrees];
}
int Cosine(int degrees) { return Sine(degrees % 360 + 90); }
int64_t TrigOffset(int trig, int64_t radius) { return FloorDiv(trig * radius, 32768); }

struct ArcPoint {
  int64_t dx, dy;  // from the centre, dy upwards
};
ArcPoint AnglePoint(int degrees, int64_t a, int64_t b) {
  return ArcPoint{TrigOffset(Cosine(degrees), a), TrigOffset(Sine(degrees), b)};
}

// Quadrants counter-clockwise from the top right; positions within them
// ranked counter-clockwise from x and y offsets of 0 or more.
int64_t Rank(int quadrant, int64_t x, int64_t y) {
  switch (quadrant) {
    case 0: return y - x;
    case 1: return x - y + kQuadrantSpan;
    case 2: return y - x + 2 * kQuadrantSpan;
    default: return x - y + 3 * kQuadrantSpan;
  }
}

struct ArcRange {
  int64_t start, end;
  bool Contains(int64_t rank) const {
    // Ends that meet wrap all the way round.
    return start < end ? rank >= start && rank <= end : rank >= start || rank <= end;
  }
  // How far counter-clockwise from the start.
  int64_t From(int64_t rank) const { return rank >= start ? rank - start : rank + 4 * kQuadrantSpan - start; }
};

ArcRange MakeRange(int start, int end, int64_t a, int64_t b) {
  auto rank = [&](int degrees) {
    const ArcPoint p = AnglePoint(degrees, a, b);
    return Rank((degrees % 360) / 90, std::llabs(p.dx), std::llabs(p.dy));
  };
  return ArcRange{rank(start % 360), rank(end % 360)};
}

// An arc whose ends coincide draws nothing, unless it is the full 0..360.
bool EmptyArc(uint16_t start, uint16_t end) { return start % 360 == end % 360 && !(start == 0 && end == 360); }

// The four mirror images of a step, in quadrant order.
template <typename Point>
void Mirror(int64_t cx, int64_t cy, int64_t x, int64_t y, Point&& point) {
  point(0, cx + x, cy - y, Rank(0, x, y));
  point(1, cx - x, cy - y, Rank(1, x, y));
  point(2, cx - x, cy + y, Rank(2, x, y));
  point(3, cx + x, cy + y, Rank(3, x, y));
}

void ThinArc(int64_t cx, int64_t cy, int64_t a, int64_t b, const ArcRange& range) {
  const Rect r = Visible();
  if (EllipseReach(r, cx, cy, a, b) != Reach::Crosses) return;
  const uint8_t colour = g.colour;
  Rasterise(a, b, [&](int64_t x, int64_t y) {
    Mirror(cx, cy, x, y, [&](int, int64_t px, int64_t py, int64_t rank) {
      if (range.Contains(rank)) Plot(r, px, py, colour);
    });
  });
}

// A thick outline follows the integer trig one degree at a time with solid
// thick lines; its ends meeting make a full ellipse.
void ThickArc(int64_t cx, int64_t cy, int64_t a, int64_t b, int start, int end) {
  if (EllipseReach(Visible(), cx, cy, a, b) == Reach::Apart) return;
  start %= 360;
  end %= 360;
  if (start >= end) end += 360;
  ArcPoint previous = AnglePoint(start, a, b);
  for (int degrees = start + 1; degrees <= end; ++degrees) {
    const ArcPoint p = AnglePoint(degrees, a, b);
    if (p.dx != previous.dx || p.dy != previous.dy) {
      DrawLine(cx + previous.dx, cy - previous.dy, cx + p.dx, cy - p.dy, 0xFFFF, ThickWidth, g.colour);
      previous = p;
    }
  }
}

void ArcOutline(int64_t cx, int64_t cy, int64_t a, int64_t b, uint16_t start, uint16_t end) {
  if (g.thickness == ThickWidth) {
    ThickArc(cx, cy, a, b, start, end);
  } else if (!EmptyArc(start, end)) {
    ThinArc(cx, cy, a, b, MakeRange(start, end, a, b));
  }
}

int64_t AspectRadius(uint16_t radius) { return int64_t{radius} * g.x_aspect / g.y_aspect; }

// ---- Flood fill ----------------------------------------------------------------------

struct Seed {
  int16_t x, y;
  int16_t parent_left, parent_right, parent_y;  // the span that pushed it; parent_y -1: none
  int8_t direction;                             // -1 up, +1 down: goes on only that way; 0 both
};

void Flood(int x, int y, uint8_t border) {
  const Rect vp = g.viewport;
  Seed stack[kFloodSeeds];
  int top = 0;
  stack[top++] = Seed{static_cast<int16_t>(x), static_cast<int16_t>(y), 0, 0, -1, 0};
  // Every pixel is written or looked at a few times in a fill; this budget
  // only stops a pathological one from running on.
  int64_t budget = int64_t{64} * (vp.right - vp.left + 1) * (vp.bottom - vp.top + 1);
  while (top > 0 && budget > 0) {
    const Seed s = stack[--top];
    if (At(s.x, s.y) == border) continue;
    int right = s.x;
    while (right <= vp.right && At(right, s.y) != border) {
      At(right, s.y) = FillValue(right, s.y);
      ++right;
    }
    int left = s.x - 1;
    while (left >= vp.left && At(left, s.y) != border) {
      At(left, s.y) = FillValue(left, s.y);
      --left;
    }
    ++left;
    --right;
    budget -= right - left + 1;
    for (const int direction : {-1, 1}) {
      const int ny = s.y + direction;
      if (ny < vp.top || ny > vp.bottom) continue;
      if (s.direction != 0 && s.direction != direction) continue;
      if (s.direction == 0 && s.parent_y == ny && left >= s.parent_left && right <= s.parent_right) continue;
      // A row the fill paints all in one colour cannot tell filled pixels
      // from unfilled ones: its seeds go on away from here only.
      const bool blind = g.fill_pattern[static_cast<size_t>(ny & 7)] == 0 || g.fill_colour == g.background;
      const int from = std::max(left, vp.left + 1), to = std::min(right, vp.right - 1);
      bool in_run = false;
      for (int nx = from; nx <= to; ++nx) {
        const uint8_t p = At(nx, ny);
        const bool open = p != border && (blind || p != FillValue(nx, ny));
        if (open && !in_run && top < kFloodSeeds) {
          stack[top++] =
              Seed{static_cast<int16_t>(nx),    static_cast<int16_t>(ny),  static_cast<int16_t>(left),
                   static_cast<int16_t>(right), static_cast<int16_t>(s.y), static_cast<int8_t>(blind ? direction : 0)};
        }
        in_run = open;
      }
      budget -= to - from + 1;
    }
  }
}

// ---- Text ---------------------------------------------------------------------------

void FillBlock(const Rect& r, int64_t x, int64_t y, int n, uint8_t colour) {
  for (int64_t yy = y; yy < y + n; ++yy) {
    for (int64_t xx = x; xx < x + n; ++xx) Plot(r, xx, yy, colour);
  }
}

void BitmapChar(int64_t x, int64_t y, uint8_t code) {
  const int n = g.size;
  const uint8_t* glyph = pc::kFont8x8[code];
  Rect r = Visible();
  if (g.direction == HorizDir) {
    // Horizontal characters are clipped whole: one that does not fit the
    // viewport entirely is not drawn at all.
    const Rect& vp = g.viewport;
    if (x < vp.left || y < vp.top || x + 8 * n - 1 > vp.right || y + 8 * n - 1 > vp.bottom) return;
    r = vp;
  }
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) {
      if (!(glyph[row] & (0x80 >> column))) continue;
      if (g.direction == HorizDir) {
        FillBlock(r, x + column * n, y + row * n, n, g.colour);
      } else {
        // Turned a quarter left: the cell stands on the given point and
        // rises from it, as the horizontal one hangs from it.
        FillBlock(r, x + row * n, y - column * n - (n - 1), n, g.colour);
      }
    }
  }
}

const bgi::StrokeFont* CurrentStrokeFont() { return g.font == DefaultFont ? nullptr : g.fonts[g.font]; }

bool HasGlyph(const bgi::StrokeFont& font, uint8_t code) {
  return code >= font.first_char && code < font.first_char + font.char_count;
}

int64_t Scaled(int64_t units) { return units * kSizeMul[g.size - 1] / kSizeDiv[g.size - 1]; }

// Draws a stroked glyph with the top-left of its cell at (x, y); returns its
// advance.
int64_t StrokeChar(const bgi::StrokeFont& font, int64_t x, int64_t y, uint8_t code) {
  const int index = code - font.first_char;
  const int64_t mul = kSizeMul[g.size - 1] * int64_t{font.scale_num};
  const int64_t div = kSizeDiv[g.size - 1] * int64_t{font.scale_den};
  const int64_t height = Scaled(font.org_to_cap - font.org_to_dec);
  int64_t px = 0, py = 0;
  for (int i = font.starts[index]; i < font.starts[index + 1]; ++i) {
    const bgi::StrokePoint& p = font.points[i];
    const int64_t sx = p.x * mul / div, sy = p.y * mul / div;
    const int64_t nx = g.direction == HorizDir ? x + sx : x + height - sy;
    const int64_t ny = g.direction == HorizDir ? y + height - sy : y - sx;
    if (p.draw) DrawLine(px, py, nx, ny, 0xFFFF, NormWidth, g.colour);
    px = nx;
    py = ny;
  }
  return Scaled(font.widths[index]);
}

void DrawText(int64_t x, int64_t y, std::string_view text) {
  const bgi::StrokeFont* font = CurrentStrokeFont();
  for (const char c : text) {
    const uint8_t code = static_cast<uint8_t>(c);
    int64_t advance = 0;
    if (font == nullptr) {
      BitmapChar(x, y, code);
      advance = 8 * g.size;
    } else if (HasGlyph(*font, code)) {
      advance = StrokeChar(*font, x, y, code);
    }
    if (g.direction == HorizDir) {
      x += advance;
    } else {
      y -= advance;
    }
  }
}

void SetDefaults() {
  g.colour = 15;
  g.background = 0;
  g.line_pattern = 0xFFFF;
  g.thickness = NormWidth;
  g.fill_style = SolidFill;
  g.fill_colour = 15;
  g.fill_pattern = kFillPatterns[SolidFill];
  g.user_pattern = kFillPatterns[SolidFill];
  g.viewport = Screen();
  g.clip = true;
  g.cp_x = g.cp_y = 0;
  g.font = DefaultFont;
  g.direction = HorizDir;
  g.size = 1;
}

}  // namespace

// ---- Start and end ---------------------------------------------------------------------

int16_t RegisterBGIdriver(const DriverImage& driver) {
  if (std::string_view(driver.name) != "EGAVGA") {
    g.result = grInvalidDriver;
    return grInvalidDriver;
  }
  g.driver_registered = true;
  return EGA;
}

int16_t RegisterBGIfont(const bgi::StrokeFont& font) {
  static constexpr std::string_view kNames[] = {"", "TRIP", "LITT", "SANS", "GOTH"};
  for (int16_t number = 1; number <= 4; ++number) {
    if (std::string_view(font.name) == kNames[number]) {
      g.fonts[number] = &font;
      return number;
    }
  }
  g.result = grInvalidFont;
  return grInvalidFont;
}

void InitGraph(int16_t& driver, int16_t& mode, std::string_view /*path*/) {
  int16_t error = grOk;
  if (driver != EGA) {
    error = grInvalidDriver;
  } else if (!g.driver_registered) {
    error = grFileNotFound;  // it would have to come from disk
  } else if (mode != EGALo && mode != EGAHi) {
    error = grInvalidMode;
  } else if (!pc::machine().graphics_adapter()) {
    error = grNotDetected;  // a text-only display
  }
  if (error != grOk) {
    g.result = error;
    driver = error;
    return;
  }
  pc::Machine& m = pc::machine();
  m.SetMode(mode == EGAHi ? pc::VideoMode::Ega640x350 : pc::VideoMode::Ega640x200);
  g.active = true;
  g.width = pc::kGraphicsWidth;
  g.height = m.graphics_height();
  g.x_aspect = mode == EGAHi ? 7750 : 4500;
  g.y_aspect = 10000;
  SetDefaults();
  g.result = grOk;
}

int16_t GraphResult() {
  const int16_t result = g.result;
  g.result = grOk;
  return result;
}

void CloseGraph() {
  if (!g.active) return;
  g.active = false;
  pc::machine().RestoreTextMode();
}

// ---- State ---------------------------------------------------------------------------

int16_t GetMaxX() { return static_cast<int16_t>(g.width - 1); }
int16_t GetMaxY() { return static_cast<int16_t>(g.height - 1); }

void ClearDevice() {
  if (!Begin()) return;
  std::fill_n(g.fb, static_cast<size_t>(g.width) * static_cast<size_t>(g.height), g.background);
  g.cp_x = g.cp_y = 0;
}

void ClearViewPort() {
  if (!Begin()) return;
  const Rect& vp = g.viewport;
  for (int y = vp.top; y <= vp.bottom; ++y) std::fill(&At(vp.left, y), &At(vp.right, y) + 1, g.background);
  g.cp_x = g.cp_y = 0;
}

void SetViewPort(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool clip) {
  if (!g.active) {
    g.result = grNoInitGraph;
    return;
  }
  if (x1 < 0 || y1 < 0 || x2 > GetMaxX() || y2 > GetMaxY() || x1 > x2 || y1 > y2) {
    g.result = grError;
    return;
  }
  g.viewport = Rect{x1, y1, x2, y2};
  g.clip = clip;
  g.cp_x = g.cp_y = 0;
}

void SetColor(uint16_t colour) { g.colour = static_cast<uint8_t>(colour & 0x0F); }
uint16_t GetColor() { return g.colour; }

void SetLineStyle(uint16_t style, uint16_t pattern, uint16_t thickness) {
  if (style > UserBitLn || (thickness != NormWidth && thickness != ThickWidth)) {
    g.result = grError;
    return;
  }
  g.line_pattern = style == UserBitLn ? pattern : kLinePatterns[style];
  g.thickness = thickness;
}

void SetFillStyle(uint16_t pattern, uint16_t colour) {
  if (pattern > UserFill || colour > 15) {
    g.result = grError;
    return;
  }
  g.fill_style = pattern;
  g.fill_colour = static_cast<uint8_t>(colour);
  g.fill_pattern = pattern == UserFill ? g.user_pattern : kFillPatterns[pattern];
}

void SetFillPattern(const FillPatternType& pattern, uint16_t colour) {
  if (colour > 15) {
    g.result = grError;
    return;
  }
  g.user_pattern = pattern;
  g.fill_style = UserFill;
  g.fill_colour = static_cast<uint8_t>(colour);
  g.fill_pattern = pattern;
}

// The driver's reaction to colours beyond the 64 EGA ones is unknown, so
// such an entry is left as it is, like -1.
void SetAllPalette(const PaletteType& palette) {
  if (!g.active) {
    g.result = grNoInitGraph;
    return;
  }
  if (palette.Size > 16) {
    g.result = grError;
    return;
  }
  pc::Machine& m = pc::machine();
  for (int i = 0; i < palette.Size; ++i) {
    const int8_t colour = palette.Colors[static_cast<size_t>(i)];
    if (colour >= 0 && colour <= 63) m.SetPaletteRegister(i, static_cast<uint8_t>(colour));
  }
}

void SetPalette(uint16_t entry, int8_t colour) {
  if (!g.active) {
    g.result = grNoInitGraph;
    return;
  }
  if (entry > 15) {
    g.result = grError;
    return;
  }
  if (colour >= 0 && colour <= 63) pc::machine().SetPaletteRegister(entry, static_cast<uint8_t>(colour));
}

void SetTextStyle(uint16_t font, uint16_t direction, uint16_t size) {
  if (font > 10) {
    g.result = grInvalidFontNum;
    return;
  }
  if (font != DefaultFont && (font > GothicFont || g.fonts[font] == nullptr)) {
    // No font is ever read from disk.
    g.result = grFontNotFound;
    return;
  }
  if (direction > VertDir) {
    g.result = grError;
    return;
  }
  g.font = font;
  g.direction = direction;
  g.size = std::clamp<uint16_t>(size, 1, 10);
}

int16_t GetX() { return g.cp_x; }
int16_t GetY() { return g.cp_y; }

// ---- Drawing -------------------------------------------------------------------------------

void MoveTo(int16_t x, int16_t y) {
  g.cp_x = x;
  g.cp_y = y;
}

void LineTo(int16_t x, int16_t y) {
  // Drawn from the target: it decides which end starts a level line.
  if (Begin()) StyledLine(AbsX(x), AbsY(y), AbsX(g.cp_x), AbsY(g.cp_y));
  MoveTo(x, y);
}

void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (Begin()) StyledLine(AbsX(x1), AbsY(y1), AbsX(x2), AbsY(y2));
}

void Rectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (!Begin()) return;
  const int64_t l = AbsX(x1), t = AbsY(y1), r = AbsX(x2), b = AbsY(y2);
  StyledLine(l, t, r, t);
  StyledLine(r, t, r, b);
  StyledLine(l, b, r, b);
  StyledLine(l, t, l, b);
}

void Bar(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (!Begin()) return;
  const Rect r = Visible();
  const int64_t left = AbsX(std::min(x1, x2)), right = AbsX(std::max(x1, x2));
  const int64_t top = std::max<int64_t>(AbsY(std::min(y1, y2)), r.top);
  const int64_t bottom = std::min<int64_t>(AbsY(std::max(y1, y2)), r.bottom);
  for (int64_t y = top; y <= bottom; ++y) FillSpanClipped(r, y, left, right);
}

void DrawPoly(uint16_t count, const PointType* points) {
  if (!Begin()) return;
  PolygonSegments(count, points, false,
                  [](PointType a, PointType b) { StyledLine(AbsX(a.X), AbsY(a.Y), AbsX(b.X), AbsY(b.Y)); });
}

void FillPoly(uint16_t count, const PointType* points) {
  if (!Begin()) return;
  const Rect r = Visible();
  if (g.fill_style != EmptyFill) {
    PolygonSegments(count, points, true,
                    [&r](PointType a, PointType b) { AddEdge(r, AbsX(a.X), AbsY(a.Y), AbsX(b.X), AbsY(b.Y)); });
    ScanlineFill(r);
  }
  // The outline is drawn over the interior, but never in colour 0: the
  // reference pictures of real art agree on that to the pixel (a black
  // outline around coloured fills is nowhere to be seen in them).
  if (g.colour == 0) return;
  PolygonSegments(count, points, true,
                  [](PointType a, PointType b) { StyledLine(AbsX(a.X), AbsY(a.Y), AbsX(b.X), AbsY(b.Y)); });
}

void Circle(int16_t x, int16_t y, uint16_t radius) {
  if (!Begin()) return;
  ArcOutline(AbsX(x), AbsY(y), radius, AspectRadius(radius), 0, 360);
}

void Arc(int16_t x, int16_t y, uint16_t start, uint16_t end, uint16_t radius) {
  if (!Begin()) return;
  ArcOutline(AbsX(x), AbsY(y), radius, AspectRadius(radius), start, end);
}

void Ellipse(int16_t x, int16_t y, uint16_t start, uint16_t end, uint16_t x_radius, uint16_t y_radius) {
  if (!Begin()) return;
  ArcOutline(AbsX(x), AbsY(y), x_radius, y_radius, start, end);
}

void FillEllipse(int16_t x, int16_t y, uint16_t x_radius, uint16_t y_radius) {
  if (!Begin()) return;
  const Rect r = Visible();
  const int64_t cx = AbsX(x), cy = AbsY(y);
  const Reach reach = EllipseReach(r, cx, cy, x_radius, y_radius);
  if (reach == Reach::Apart) return;
  if (reach == Reach::Around && g.thickness != ThickWidth) {
    for (int row = r.top; row <= r.bottom; ++row) FillSpan(row, r.left, r.right);
    return;
  }
  // Each step fills the span across its two rows; within a row the spans
  // only widen, so the widest one stands for them all.
  int64_t row = -1, widest = 0;
  auto flush = [&] {
    if (row < 0) return;
    FillSpanClipped(r, cy - row, cx - widest, cx + widest);
    if (row != 0) FillSpanClipped(r, cy + row, cx - widest, cx + widest);
  };
  Rasterise(x_radius, y_radius, [&](int64_t dx, int64_t dy) {
    if (dy != row) {
      flush();
      row = dy;
    }
    widest = dx;
  });
  flush();
  ArcOutline(cx, cy, x_radius, y_radius, 0, 360);
}

void PieSlice(int16_t x, int16_t y, uint16_t start, uint16_t end, uint16_t radius) {
  if (!Begin() || EmptyArc(start, end)) return;
  const Rect r = Visible();
  const int64_t cx = AbsX(x), cy = AbsY(y);
  const int64_t a = radius, b = AspectRadius(radius);
  // Wedge, arc and radii all lie inside the ellipse's box.
  if (EllipseReach(r, cx, cy, a, b) == Reach::Apart) return;
  const ArcRange range = MakeRange(start, end, a, b);
  if (g.fill_style != EmptyFill) {
    // The wedge is a polygon: the arc's points in order, joined at both ends
    // to the centre.
    struct Previous {
      int64_t x = 0, y = 0;
      bool in = false;
    } previous[4];
    // The arc's ends: its points nearest the start and the end angle.
    bool any = false;
    int64_t first_from = 0, last_from = 0;
    int64_t first_x = 0, first_y = 0, last_x = 0, last_y = 0;
    Rasterise(a, b, [&](int64_t dx, int64_t dy) {
      Mirror(cx, cy, dx, dy, [&](int quadrant, int64_t px, int64_t py, int64_t rank) {
        Previous& p = previous[quadrant];
        const bool in = range.Contains(rank);
        if (in) {
          if (p.in) AddEdge(r, p.x, p.y, px, py);
          const int64_t from = range.From(rank);
          if (!any || from < first_from) first_from = from, first_x = px, first_y = py;
          if (!any || from > last_from) last_from = from, last_x = px, last_y = py;
          any = true;
        }
        p = Previous{px, py, in};
      });
    });
    if (any) {
      AddEdge(r, cx, cy, first_x, first_y);
      AddEdge(r, last_x, last_y, cx, cy);
    }
    ScanlineFill(r);
  }
  ArcOutline(cx, cy, a, b, start, end);
  const ArcPoint s = AnglePoint(start % 360, a, b), e = AnglePoint(end % 360, a, b);
  DrawLine(cx, cy, cx + s.dx, cy - s.dy, 0xFFFF, g.thickness, g.colour);
  DrawLine(cx, cy, cx + e.dx, cy - e.dy, 0xFFFF, g.thickness, g.colour);
}

void FloodFill(int16_t x, int16_t y, uint16_t border) {
  if (!Begin()) return;
  const int64_t sx = AbsX(x), sy = AbsY(y);
  const Rect& vp = g.viewport;
  if (sx < vp.left || sx > vp.right || sy < vp.top || sy > vp.bottom) return;
  const uint8_t border_colour = static_cast<uint8_t>(border & 0x0F);
  if (At(static_cast<int>(sx), static_cast<int>(sy)) == border_colour) return;
  Flood(static_cast<int>(sx), static_cast<int>(sy), border_colour);
}

void PutPixel(int16_t x, int16_t y, uint16_t colour) {
  if (Begin()) Plot(Visible(), AbsX(x), AbsY(y), static_cast<uint8_t>(colour & 0x0F));
}

uint16_t GetPixel(int16_t x, int16_t y) {
  if (!g.active || pc::machine().graphics_height() != g.height) return 0;
  const int64_t ax = AbsX(x), ay = AbsY(y);
  if (ax < 0 || ax >= g.width || ay < 0 || ay >= g.height) return 0;
  return pc::machine().framebuffer()[ay * pc::kGraphicsWidth + ax];
}

void OutText(std::string_view text) {
  if (Begin()) DrawText(AbsX(g.cp_x), AbsY(g.cp_y), text);
  if (g.direction == HorizDir) g.cp_x = static_cast<int16_t>(g.cp_x + TextWidth(text));
}

void OutTextXY(int16_t x, int16_t y, std::string_view text) {
  if (Begin()) DrawText(AbsX(x), AbsY(y), text);
}

int16_t TextWidth(std::string_view text) {
  const bgi::StrokeFont* font = CurrentStrokeFont();
  if (font == nullptr) return static_cast<int16_t>(8 * g.size * text.size());
  int64_t units = 0;
  for (const char c : text) {
    if (HasGlyph(*font, static_cast<uint8_t>(c))) units += font->widths[static_cast<uint8_t>(c) - font->first_char];
  }
  return static_cast<int16_t>(Scaled(units));
}

int16_t TextHeight(std::string_view /*text*/) {
  const bgi::StrokeFont* font = CurrentStrokeFont();
  if (font == nullptr) return static_cast<int16_t>(8 * g.size);
  return static_cast<int16_t>(Scaled(font->org_to_cap - font->org_to_dec));
}

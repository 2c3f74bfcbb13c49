// Draws the popup's artwork from simple vector shapes and writes it as icon
// files with one image per scale, so that each stays sharp at the usual screen
// densities. Each image is stored as a PNG (8-bit RGBA, straight alpha), which
// the system's icon loader reads as it reads a 32-bit bitmap with the same
// pixels, at a tenth of the size.
//
//   make_artwork OUTDIR            writes OUTDIR/<name>.ico for every picture
//   make_artwork OUTDIR SHEET.ppm  also writes a contact sheet to look at
//
// Everything here is deterministic: the same source gives the same bytes, and
// no file carries a time stamp. Built for the build machine, not the target.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------- colours

struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;  // straight (not premultiplied), 0..1
};

Rgba Hex(uint32_t rgb, double alpha = 1) {
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
}

Rgba Mix(const Rgba& p, const Rgba& q, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
}

// A paint gives the colour at a point in design units.
using Paint = std::function<Rgba(double x, double y)>;

Paint Solid(uint32_t rgb, double alpha = 1) {
    const Rgba c = Hex(rgb, alpha);
    return [c](double, double) { return c; };
}

// Top-to-bottom gradient between the rows y0 and y1.
Paint Vertical(double y0, uint32_t top, double y1, uint32_t bottom) {
    const Rgba a = Hex(top), b = Hex(bottom);
    return [=](double, double y) { return Mix(a, b, (y - y0) / (y1 - y0)); };
}

// --------------------------------------------------------------- geometry

struct Point {
    double x, y;
};

struct Box {
    double x0, y0, x1, y1;
};

Box Union(const Box& a, const Box& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// A region of the design plane: an inside test and a box that holds it.
struct Shape {
    std::function<bool(double, double)> inside;
    Box box;
};

Shape Circle(double cx, double cy, double r) {
    return {[=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; },
            {cx - r, cy - r, cx + r, cy + r}};
}

Shape Ellipse(double cx, double cy, double rx, double ry) {
    return {[=](double x, double y) {
                const double u = (x - cx) / rx, v = (y - cy) / ry;
                return u * u + v * v <= 1;
            },
            {cx - rx, cy - ry, cx + rx, cy + ry}};
}

Shape RoundRect(double x0, double y0, double x1, double y1, double r) {
    return {[=](double x, double y) {
                if (x < x0 || x > x1 || y < y0 || y > y1) return false;
                const double dx = std::max({x0 + r - x, 0.0, x - (x1 - r)});
                const double dy = std::max({y0 + r - y, 0.0, y - (y1 - r)});
                return dx * dx + dy * dy <= r * r;
            },
            {x0, y0, x1, y1}};
}

double SegmentDistance(Point p, Point a, Point b) {
    const double vx = b.x - a.x, vy = b.y - a.y;
    const double len2 = vx * vx + vy * vy;
    double t = len2 > 0 ? ((p.x - a.x) * vx + (p.y - a.y) * vy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double dx = p.x - (a.x + t * vx), dy = p.y - (a.y + t * vy);
    return std::sqrt(dx * dx + dy * dy);
}

// A stroke along a polyline with round caps and joins.
Shape Stroke(std::vector<Point> points, double width) {
    const double h = width / 2;
    Box box{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const Point& p : points) box = Union(box, {p.x, p.y, p.x, p.y});
    box = {box.x0 - h, box.y0 - h, box.x1 + h, box.y1 + h};
    return {[points = std::move(points), h](double x, double y) {
                if (points.size() == 1) return SegmentDistance({x, y}, points[0], points[0]) <= h;
                for (size_t i = 1; i < points.size(); ++i) {
                    if (SegmentDistance({x, y}, points[i - 1], points[i]) <= h) return true;
                }
                return false;
            },
            box};
}

Shape Line(double x0, double y0, double x1, double y1, double width) {
    return Stroke({{x0, y0}, {x1, y1}}, width);
}

// A filled polygon (non-zero winding).
Shape Polygon(std::vector<Point> points) {
    Box box{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const Point& p : points) box = Union(box, {p.x, p.y, p.x, p.y});
    return {[points = std::move(points)](double x, double y) {
                int winding = 0;
                for (size_t i = 0, n = points.size(); i < n; ++i) {
                    const Point& a = points[i];
                    const Point& b = points[(i + 1) % n];
                    const double side = (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y);
                    if (a.y <= y) {
                        if (b.y > y && side > 0) ++winding;
                    } else if (b.y <= y && side < 0) {
                        --winding;
                    }
                }
                return winding != 0;
            },
            box};
}

// An arc of the circle (cx, cy, r) stroked with round caps. Angles in degrees,
// measured clockwise on screen from the positive x axis (y grows downwards).
Shape Arc(double cx, double cy, double r, double fromDeg, double toDeg, double width) {
    const double a0 = fromDeg * kPi / 180, sweep = (toDeg - fromDeg) * kPi / 180;
    const double h = width / 2;
    const Point p0{cx + r * std::cos(a0), cy + r * std::sin(a0)};
    const Point p1{cx + r * std::cos(a0 + sweep), cy + r * std::sin(a0 + sweep)};
    return {[=](double x, double y) {
                const double d = std::hypot(x - cx, y - cy);
                if (std::fabs(d - r) <= h) {
                    double a = std::atan2(y - cy, x - cx) - a0;
                    a = std::fmod(a + 8 * kPi, 2 * kPi);
                    if (a <= sweep) return true;
                }
                return std::hypot(x - p0.x, y - p0.y) <= h || std::hypot(x - p1.x, y - p1.y) <= h;
            },
            {cx - r - h, cy - r - h, cx + r + h, cy + r + h}};
}

Shape Ring(double cx, double cy, double r, double width) { return Arc(cx, cy, r, 0, 360, width); }

Shape Plus(Shape a, Shape b) {
    const Box box = Union(a.box, b.box);
    return {[a = std::move(a.inside), b = std::move(b.inside)](double x, double y) { return a(x, y) || b(x, y); },
            box};
}

Shape Clip(Shape a, Shape b) {
    const Box box = a.box;
    return {[a = std::move(a.inside), b = std::move(b.inside)](double x, double y) { return a(x, y) && b(x, y); },
            box};
}

// Points along a cubic Bezier curve, the start point left out.
void AppendCubic(std::vector<Point>& out, Point p0, Point p1, Point p2, Point p3, int steps = 24) {
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps, u = 1 - t;
        out.push_back({u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                       u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
    }
}

// ----------------------------------------------------------------- canvas

// Pixels of one image, premultiplied. The design plane is drawn scaled by
// (scaleX, scaleY) pixels per design unit.
class Canvas {
public:
    Canvas(int width, int height, double scaleX, double scaleY)
        : width_(width), height_(height), sx_(scaleX), sy_(scaleY), pixels_(size_t(width) * height) {}

    int width() const { return width_; }
    int height() const { return height_; }
    const Rgba& at(int x, int y) const { return pixels_[size_t(y) * width_ + x]; }

    // Covers the shape with the paint, anti-aliased by a grid of samples.
    void Fill(const Shape& shape, const Paint& paint, double opacity = 1) {
        constexpr int kGrid = 8;
        const int px0 = std::max(0, int(std::floor(shape.box.x0 * sx_)) - 1);
        const int py0 = std::max(0, int(std::floor(shape.box.y0 * sy_)) - 1);
        const int px1 = std::min(width_, int(std::ceil(shape.box.x1 * sx_)) + 1);
        const int py1 = std::min(height_, int(std::ceil(shape.box.y1 * sy_)) + 1);
        for (int py = py0; py < py1; ++py) {
            for (int px = px0; px < px1; ++px) {
                int hits = 0;
                for (int sy = 0; sy < kGrid; ++sy) {
                    for (int sx = 0; sx < kGrid; ++sx) {
                        const double x = (px + (sx + 0.5) / kGrid) / sx_;
                        const double y = (py + (sy + 0.5) / kGrid) / sy_;
                        hits += shape.inside(x, y) ? 1 : 0;
                    }
                }
                if (hits == 0) continue;
                const double cx = (px + 0.5) / sx_, cy = (py + 0.5) / sy_;
                Rgba c = paint(cx, cy);
                const double a = c.a * opacity * hits / double(kGrid * kGrid);
                Rgba& d = pixels_[size_t(py) * width_ + px];
                d = {c.r * a + d.r * (1 - a), c.g * a + d.g * (1 - a), c.b * a + d.b * (1 - a), a + d.a * (1 - a)};
            }
        }
    }

private:
    int width_, height_;
    double sx_, sy_;
    std::vector<Rgba> pixels_;
};

uint8_t Byte(double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

// ---------------------------------------------------------------- artwork

// Shared pieces.
void WhiteCross(Canvas& c, double cx, double cy, double half, double width, uint32_t rgb = 0xFFFFFF) {
    c.Fill(Plus(Line(cx - half, cy - half, cx + half, cy + half, width),
                Line(cx + half, cy - half, cx - half, cy + half, width)),
           Solid(rgb));
}

// A round badge with a soft gradient, a darker rim and a gloss on top.
void Badge(Canvas& c, uint32_t top, uint32_t bottom, uint32_t rim) {
    c.Fill(Circle(24, 24.5, 21.5), Solid(0x000000, 0.12));  // shadow
    c.Fill(Circle(24, 24, 21.5), Solid(rim));
    c.Fill(Circle(24, 24, 20), Vertical(4, top, 44, bottom));
    c.Fill(Clip(Ellipse(24, 14, 15, 9), Circle(24, 24, 19)), Solid(0xFFFFFF, 0.16));
}

void DrawCritical(Canvas& c) {
    Badge(c, 0xF0575C, 0xC0262D, 0x8E1B20);
    WhiteCross(c, 24, 24, 8, 5.5);
}

void DrawExclamation(Canvas& c) {
    const std::vector<Point> tri{{24, 6.5}, {43, 40}, {5, 40}};
    // Round the corners by stroking the outline in the fill's colour.
    c.Fill(Plus(Polygon(tri), Stroke({tri[0], tri[1], tri[2], tri[0]}, 5)), Solid(0xA77B00));
    c.Fill(Plus(Polygon(tri), Stroke({tri[0], tri[1], tri[2], tri[0]}, 2.4)), Vertical(5, 0xFFD84D, 42, 0xF2B400));
    c.Fill(Line(24, 17, 24, 28.5, 5), Solid(0x2B2B2B));
    c.Fill(Circle(24, 35, 2.9), Solid(0x2B2B2B));
}

void DrawInformation(Canvas& c) {
    Badge(c, 0x5C9DF7, 0x1E5FCC, 0x174A9E);
    c.Fill(Circle(24, 13.5, 3.3), Solid(0xFFFFFF));
    c.Fill(Line(24, 21, 24, 35, 5.6), Solid(0xFFFFFF));
}

void DrawQuestion(Canvas& c) {
    Badge(c, 0x5C9DF7, 0x1E5FCC, 0x174A9E);
    c.Fill(Plus(Arc(24, 17.5, 6.5, 180, 400, 5), Stroke({{28.98, 21.68}, {24, 25.5}, {24, 28}}, 5)),
           Solid(0xFFFFFF));
    c.Fill(Circle(24, 35, 3.1), Solid(0xFFFFFF));
}

std::vector<Point> ShieldOutline(double inset) {
    // Flat-topped shield with gently bowed sides meeting in a point.
    const double l = 8 + inset, r = 40 - inset, t = 6 + inset * 1.2, b = 44 - inset * 1.6;
    std::vector<Point> pts{{24, t - 1.5}};
    AppendCubic(pts, {24, t - 1.5}, {30, t + 1.5}, {35, t + 1.8}, {r, t + 1.5}, 12);
    AppendCubic(pts, {r, t + 1.5}, {r + 0.5, 22}, {r - 3, 34}, {24, b}, 24);
    AppendCubic(pts, {24, b}, {l + 3, 34}, {l - 0.5, 22}, {l, t + 1.5}, 24);
    AppendCubic(pts, {l, t + 1.5}, {13, t + 1.8}, {18, t + 1.5}, {24, t - 1.5}, 12);
    return pts;
}

void DrawGuardBlock(Canvas& c) {
    c.Fill(Polygon(ShieldOutline(-1.4)), Solid(0x1B3770));
    c.Fill(Polygon(ShieldOutline(0)), Vertical(6, 0x4F86DB, 44, 0x244F9E));
    // The left half a shade lighter, as a shield's two fields.
    c.Fill(Clip(Polygon(ShieldOutline(0)), Polygon({{0, 0}, {24, 0}, {24, 48}, {0, 48}})),
           Solid(0xFFFFFF, 0.13));
    // The bar that blocks the way.
    c.Fill(RoundRect(13, 20.5, 35, 27.5, 1.8), Solid(0x13295A, 0.35));
    c.Fill(RoundRect(13, 19.5, 35, 26.5, 1.8), Solid(0xFFFFFF));
}

void DrawMail(Canvas& c) {
    c.Fill(RoundRect(4, 11.5, 44, 38.5, 3), Solid(0x000000, 0.12));
    c.Fill(RoundRect(4, 10, 44, 38, 3), Solid(0x4E6584));
    c.Fill(RoundRect(5.5, 11.5, 42.5, 36.5, 1.8), Vertical(11, 0xFFFFFF, 37, 0xE3EAF3));
    c.Fill(Plus(Line(7, 35, 20, 23.5, 1.6), Line(41, 35, 28, 23.5, 1.6)), Solid(0x9AAABF));
    c.Fill(Polygon({{5.5, 12.5}, {42.5, 12.5}, {24, 27}}), Vertical(12, 0xF4F7FB, 27, 0xD5DEEA));
    c.Fill(Stroke({{6.5, 13}, {24, 27}, {41.5, 13}}, 2), Solid(0x4E6584));
}

void DrawRssFeeds(Canvas& c) {
    c.Fill(RoundRect(4, 5, 44, 45, 8), Solid(0x000000, 0.12));
    c.Fill(RoundRect(4, 4, 44, 44, 8), Solid(0xC4580C));
    c.Fill(RoundRect(5.3, 5.3, 42.7, 42.7, 6.8), Vertical(5, 0xFDB55A, 43, 0xEB7417));
    c.Fill(Circle(14.5, 33.5, 4), Solid(0xFFFFFF));
    c.Fill(Arc(12, 36, 13.5, 270, 360, 5), Solid(0xFFFFFF));
    c.Fill(Arc(12, 36, 23, 270, 360, 5), Solid(0xFFFFFF));
}

void DrawClose(Canvas& c) {
    Badge(c, 0xB3B8BF, 0x737A83, 0x565C64);
    WhiteCross(c, 24, 24, 8, 5.5);
}

void DrawChat(Canvas& c) {
    const Shape bubble = Plus(RoundRect(1, 1.5, 15, 11.5, 3.2), Polygon({{3.5, 10}, {3.5, 15}, {8.5, 10}}));
    c.Fill(bubble, Solid(0x1D5FA8));
    const Shape inner = Plus(RoundRect(2, 2.5, 14, 10.5, 2.3), Polygon({{4.5, 9.5}, {4.5, 12.8}, {7.8, 9.5}}));
    c.Fill(inner, Vertical(2, 0x6DB3F5, 11, 0x2F80D6));
    for (const double x : {5.0, 8.0, 11.0}) c.Fill(Circle(x, 6.5, 1.15), Solid(0xFFFFFF));
}

// The OK image: a rounded button face with the word drawn as strokes.
void DrawOkFace(Canvas& c) {
    c.Fill(RoundRect(0, 0, 45, 31, 5), Solid(0x5B7DB0));
    c.Fill(RoundRect(1, 1, 44, 30, 4), Vertical(1, 0xFFFFFF, 30, 0xD3DFF0));
    c.Fill(RoundRect(2, 1.6, 43, 3.2, 1), Solid(0xFFFFFF, 0.8));  // highlight under the top edge
    const uint32_t ink = 0x1C3558;
    c.Fill(Ring(16.5, 15.5, 5.2, 2.2), Solid(ink));
    c.Fill(Line(25.5, 9, 25.5, 22, 2.2), Solid(ink));
    c.Fill(Line(32.3, 9, 26, 16, 2.2), Solid(ink));
    c.Fill(Line(28, 14, 32.8, 22, 2.2), Solid(ink));
}

// The close mark: a grey cross on a light round button.
void DrawCloseMark(Canvas& c) {
    c.Fill(Circle(8, 8, 7.5), Solid(0xAEB5BE));
    c.Fill(Circle(8, 8, 6.5), Vertical(1, 0xF7F8FA, 15, 0xD9DEE4));
    WhiteCross(c, 8, 8, 3.1, 1.9, 0x3A4047);
}

// The default icon picture: a small notification card.
void DrawDefaultIcon(Canvas& c) {
    c.Fill(RoundRect(1, 2, 15, 14, 2), Solid(0x4D6FB3));
    c.Fill(RoundRect(2, 3, 14, 13, 1.2), Solid(0xFFFFFF));
    c.Fill(RoundRect(2, 3, 14, 6, 1.2), Vertical(3, 0x8C8CFF, 6, 0x6E6EF0));
    c.Fill(RoundRect(4, 8, 12, 9, 0.5), Solid(0x7A8699));
    c.Fill(RoundRect(4, 10.5, 10, 11.5, 0.5), Solid(0xA9B2C0));
}

// The background picture sits at the window's top-left corner under the frame
// and the panel; it stays white so that the margin around the frame does too.
void DrawBackground(Canvas& c) { c.Fill(RoundRect(0, 0, 16, 16, 0), Solid(0xFFFFFF)); }

// The window's own icon: two stacked notification cards in the frame's blue.
void DrawWindowIcon(Canvas& c) {
    c.Fill(RoundRect(4, 1, 15, 9, 1.5), Solid(0x6464D8));
    c.Fill(RoundRect(5, 2, 14, 8, 0.8), Solid(0xE6E6FF));
    c.Fill(RoundRect(1, 6, 12, 15, 1.5), Solid(0x5050C8));
    c.Fill(RoundRect(2, 7, 11, 14, 0.8), Solid(0xFFFFFF));
    c.Fill(RoundRect(2, 7, 11, 9, 0.8), Solid(0x8080FF));
    c.Fill(RoundRect(3.5, 10.5, 9.5, 11.5, 0.4), Solid(0x8A94A6));
}

struct Artwork {
    const char* file;  // without ".ico"
    int width, height;  // design size in pixels at 96 dpi
    void (*draw)(Canvas&);
};

const Artwork kArtwork[] = {
    {"critical", 48, 48, DrawCritical},
    {"exclamation", 48, 48, DrawExclamation},
    {"information", 48, 48, DrawInformation},
    {"question", 48, 48, DrawQuestion},
    {"guard_block", 48, 48, DrawGuardBlock},
    {"mail", 48, 48, DrawMail},
    {"rss_feeds", 48, 48, DrawRssFeeds},
    {"close", 48, 48, DrawClose},
    {"chat", 16, 16, DrawChat},
    {"ok_face", 45, 31, DrawOkFace},
    {"close_mark", 16, 16, DrawCloseMark},
    {"default_icon", 16, 16, DrawDefaultIcon},
    {"background", 16, 16, DrawBackground},
    {"window_icon", 16, 16, DrawWindowIcon},
};

// 96, 120, 144 and 192 pixels per inch.
const double kScales[] = {1.0, 1.25, 1.5, 2.0};

// Scaled sizes are rounded half to even, as the component rounds pixels; the
// toolkit asks for its scale's size the same way and then finds the image
// stored here as it is. When rounding changed a side, the drawing is
// stretched by that fraction of a pixel to fill it rather than being cut or
// leaving a seam.
Canvas Render(const Artwork& art, double scale) {
    const int w = int(std::nearbyint(art.width * scale)), h = int(std::nearbyint(art.height * scale));
    Canvas canvas(w, h, double(w) / art.width, double(h) / art.height);
    art.draw(canvas);
    return canvas;
}

// ------------------------------------------------------------ file output

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// The image's pixels as bytes, top row first: red, green, blue and straight
// alpha, with no colour where the pixel is fully transparent.
std::vector<uint8_t> StraightRgba(const Canvas& c) {
    std::vector<uint8_t> out;
    out.reserve(size_t(c.width()) * c.height() * 4);
    for (int y = 0; y < c.height(); ++y) {
        for (int x = 0; x < c.width(); ++x) {
            const Rgba& p = c.at(x, y);
            const uint8_t a = Byte(p.a);
            const double k = p.a > 0 ? 1 / p.a : 0;
            out.push_back(a ? Byte(p.r * k) : 0);
            out.push_back(a ? Byte(p.g * k) : 0);
            out.push_back(a ? Byte(p.b * k) : 0);
            out.push_back(a);
        }
    }
    return out;
}

// PNG's five row filters; each row takes the one whose bytes sum smallest as
// signed values, the usual guess at what deflates best.
uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

std::vector<uint8_t> FilteredRows(const std::vector<uint8_t>& rgba, int width, int height) {
    const size_t stride = size_t(width) * 4;
    std::vector<uint8_t> out, best, row(stride);
    const std::vector<uint8_t> none(stride, 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* cur = &rgba[y * stride];
        const uint8_t* up = y > 0 ? &rgba[(y - 1) * stride] : none.data();
        long bestCost = -1;
        uint8_t bestType = 0;
        for (uint8_t type = 0; type < 5; ++type) {
            long cost = 0;
            for (size_t i = 0; i < stride; ++i) {
                const int left = i >= 4 ? cur[i - 4] : 0, above = up[i], corner = i >= 4 ? up[i - 4] : 0;
                const int predicted = type == 0   ? 0
                                      : type == 1 ? left
                                      : type == 2 ? above
                                      : type == 3 ? (left + above) / 2
                                                  : Paeth(left, above, corner);
                row[i] = uint8_t(cur[i] - predicted);
                cost += std::abs(int(int8_t(row[i])));
            }
            if (bestCost < 0 || cost < bestCost) bestCost = cost, bestType = type, best = row;
        }
        out.push_back(bestType);
        out.insert(out.end(), best.begin(), best.end());
    }
    return out;
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    PutBig32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBig32(out, uint32_t(crc32(0, &out[start], uInt(out.size() - start))));
}

// One icon image as a PNG file.
std::vector<uint8_t> IconImage(const Canvas& c) {
    const int w = c.width(), h = c.height();
    const std::vector<uint8_t> rows = FilteredRows(StraightRgba(c), w, h);
    std::vector<uint8_t> packed(compressBound(uLong(rows.size())));
    uLongf packedSize = uLongf(packed.size());
    if (compress2(packed.data(), &packedSize, rows.data(), uLong(rows.size()), 9) != Z_OK) return {};
    packed.resize(packedSize);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBig32(header, uint32_t(w));
    PutBig32(header, uint32_t(h));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive, no interlace
    PutChunk(out, "IHDR", header);
    PutChunk(out, "IDAT", packed);
    PutChunk(out, "IEND", {});
    return out;
}

std::vector<uint8_t> IconFile(const std::vector<Canvas>& images) {
    std::vector<uint8_t> out;
    Put16(out, 0);
    Put16(out, 1);  // icon
    Put16(out, uint16_t(images.size()));
    std::vector<std::vector<uint8_t>> bodies;
    for (const Canvas& c : images) {
        bodies.push_back(IconImage(c));
        if (bodies.back().empty()) return {};
    }
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        out.push_back(uint8_t(images[i].width() & 0xFF));  // 0 stands for 256
        out.push_back(uint8_t(images[i].height() & 0xFF));
        out.push_back(0);
        out.push_back(0);
        Put16(out, 1);
        Put16(out, 32);
        Put32(out, uint32_t(bodies[i].size()));
        Put32(out, offset);
        offset += uint32_t(bodies[i].size());
    }
    for (const auto& body : bodies) out.insert(out.end(), body.begin(), body.end());
    return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// A sheet for looking at the artwork: every picture at every scale on white,
// on the panel's grey and on a dark ground, and its 96-dpi image enlarged.
class Sheet {
public:
    explicit Sheet(int width) : width_(width) {}

    void AddRow(const Artwork& art) {
        constexpr int kZoom = 5, kPad = 10;
        std::vector<Canvas> images;
        for (const double s : kScales) images.push_back(Render(art, s));
        const int rowHeight = std::max(images.back().height(), images.front().height() * kZoom) + 2 * kPad;
        const int top = height_;
        height_ += rowHeight;
        pixels_.resize(size_t(width_) * height_, 0xF4F4F4);
        int groupWidth = 0;
        for (const Canvas& c : images) groupWidth += c.width() + kPad;
        int x = kPad;
        for (const uint32_t ground : {0xFFFFFFu, 0xE0E0E0u, 0x30343Au}) {
            Fill(x - kPad / 2, top + kPad / 2, groupWidth, rowHeight - kPad, ground);
            for (const Canvas& c : images) {
                Blit(c, x, top + kPad, 1, ground);
                x += c.width() + kPad;
            }
            x += kPad;
        }
        Blit(images.front(), x, top + kPad, kZoom, 0xFFFFFF);
    }

    bool Write(const std::string& path) const {
        std::string header = "P6\n" + std::to_string(width_) + " " + std::to_string(height_) + "\n255\n";
        std::vector<uint8_t> bytes(header.begin(), header.end());
        for (uint32_t p : pixels_) {
            bytes.push_back(uint8_t(p >> 16));
            bytes.push_back(uint8_t(p >> 8));
            bytes.push_back(uint8_t(p));
        }
        return WriteFile(path, bytes);
    }

private:
    void Fill(int x0, int y0, int w, int h, uint32_t rgb) {
        for (int y = y0; y < y0 + h && y < height_; ++y) {
            for (int x = x0; x < x0 + w && x < width_; ++x) pixels_[size_t(y) * width_ + x] = rgb;
        }
    }

    void Blit(const Canvas& c, int x0, int y0, int zoom, uint32_t ground) {
        const Rgba g = Hex(ground);
        for (int y = 0; y < c.height() * zoom; ++y) {
            for (int x = 0; x < c.width() * zoom; ++x) {
                if (x0 + x >= width_ || y0 + y >= height_) continue;
                const Rgba& p = c.at(x / zoom, y / zoom);
                // Premultiplied over the ground.
                const double r = p.r + g.r * (1 - p.a), gg = p.g + g.g * (1 - p.a), b = p.b + g.b * (1 - p.a);
                pixels_[size_t(y0 + y) * width_ + x0 + x] =
                    (uint32_t(Byte(r)) << 16) | (uint32_t(Byte(gg)) << 8) | Byte(b);
            }
        }
    }

    int width_, height_ = 0;
    std::vector<uint32_t> pixels_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s OUTDIR [SHEET.ppm]\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    for (const Artwork& art : kArtwork) {
        std::vector<Canvas> images;
        for (const double s : kScales) images.push_back(Render(art, s));
        const std::string path = dir + "/" + art.file + ".ico";
        const std::vector<uint8_t> file = IconFile(images);
        if (file.empty() || !WriteFile(path, file)) {
            std::fprintf(stderr, "make_artwork: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    if (argc == 3) {
        Sheet sheet(1400);
        for (const Artwork& art : kArtwork) sheet.AddRow(art);
        if (!sheet.Write(argv[2])) {
            std::fprintf(stderr, "make_artwork: cannot write %s\n", argv[2]);
            return 1;
        }
    }
    return 0;
}

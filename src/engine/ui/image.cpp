#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

Vector2 Sprite::pixelSize() const {
    if (!texture) return Vector2(0.0f);
    return (uvMax - uvMin) *
           Vector2(static_cast<float>(texture->width), static_cast<float>(texture->height));
}

namespace {

// Image coordinates (v down) of a local point inside rect r, for sprite region [uv0, uv1].
Vector2 UvAt(const Rect& r, Vector2 p, Vector2 uv0, Vector2 uv1) {
    Vector2 t = (p - r.min) / glm::max(r.size, Vector2(1e-6f));
    return Vector2(uv0.x + (uv1.x - uv0.x) * t.x, uv1.y + (uv0.y - uv1.y) * t.y);
}

// Where the ray from the rect's centre at `degrees` (0 = up, clockwise) leaves the rect.
Vector2 EdgePoint(const Rect& r, float degrees) {
    float a = degrees * Mathf::Deg2Rad;
    Vector2 d(std::sin(a), std::cos(a));
    Vector2 half = r.size * 0.5f;
    float tx = std::fabs(d.x) > 1e-6f ? half.x / std::fabs(d.x) : 1e30f;
    float ty = std::fabs(d.y) > 1e-6f ? half.y / std::fabs(d.y) : 1e30f;
    return r.center() + d * std::min(tx, ty);
}

void DrawRadial(QuadWriter& out, const Rect& r, float amount, int origin, bool clockwise,
                Vector2 uv0, Vector2 uv1, const Color& color, const engine::Image* tex) {
    // Origins count clockwise from the bottom; angles here count clockwise from the top.
    static constexpr float kOriginAngle[4] = {180.0f, 90.0f, 0.0f, 270.0f};
    float start = kOriginAngle[std::clamp(origin, 0, 3)];
    float sweep = 360.0f * amount * (clockwise ? 1.0f : -1.0f);
    // Break the sweep at the rect's corners so each fan triangle lies on one edge.
    Vector2 half = r.size * 0.5f;
    float cornerA = std::atan2(half.x, half.y) * Mathf::Rad2Deg;
    float corners[4] = {cornerA, 180.0f - cornerA, 180.0f + cornerA, 360.0f - cornerA};
    std::vector<float> stops{0.0f};
    for (float c : corners) {
        for (float k : {-360.0f, 0.0f, 360.0f}) {
            float rel = (c + k - start) * (clockwise ? 1.0f : -1.0f);
            if (rel > 0.0f && rel < std::fabs(sweep)) stops.push_back(rel);
        }
    }
    stops.push_back(std::fabs(sweep));
    std::sort(stops.begin(), stops.end());
    Vector2 centre = r.center();
    for (size_t i = 0; i + 1 < stops.size(); ++i) {
        if (stops[i + 1] - stops[i] < 1e-4f) continue;
        float a0 = start + stops[i] * (clockwise ? 1.0f : -1.0f);
        float a1 = start + stops[i + 1] * (clockwise ? 1.0f : -1.0f);
        Vector2 p[3] = {centre, EdgePoint(r, a0), EdgePoint(r, a1)};
        Vector2 uv[3] = {UvAt(r, p[0], uv0, uv1), UvAt(r, p[1], uv0, uv1), UvAt(r, p[2], uv0, uv1)};
        out.Triangle(p, uv, color, tex);
    }
}

}  // namespace

void Image::Draw(QuadWriter& out) const {
    const Rect& r = out.frame().rect;
    const Color c = drawColor();
    const engine::Image* tex = sprite ? sprite->texture.get() : nullptr;
    Vector2 uv0 = sprite ? sprite->uvMin : Vector2(0.0f);
    Vector2 uv1 = sprite ? sprite->uvMax : Vector2(1.0f);

    if (type == ImageType::Filled) {
        float amount = Mathf::Clamp01(fillAmount);
        if (amount <= 0.0f) return;
        if (fillMethod == FillMethod::Radial360) {
            if (amount >= 1.0f)
                out.Rect(r.min, r.max(), uv0, uv1, c, tex);
            else
                DrawRadial(out, r, amount, fillOrigin, fillClockwise, uv0, uv1, c, tex);
            return;
        }
        Vector2 mn = r.min, mx = r.max();
        if (fillMethod == FillMethod::Horizontal) {
            if (fillOrigin == FillOrigin::Right)
                mn.x = mx.x - r.size.x * amount;
            else
                mx.x = mn.x + r.size.x * amount;
        } else {
            if (fillOrigin == FillOrigin::Top)
                mn.y = mx.y - r.size.y * amount;
            else
                mx.y = mn.y + r.size.y * amount;
        }
        Rect full = r;
        out.Rect(mn, mx, UvAt(full, Vector2(mn.x, mx.y), uv0, uv1),
                 UvAt(full, Vector2(mx.x, mn.y), uv0, uv1), c, tex);
        return;
    }

    if (type == ImageType::Sliced && sprite && tex && sprite->border != Vector4(0.0f)) {
        // Nine pieces: the corners keep their size, the edges stretch one way, the middle both.
        Vector2 px = sprite->pixelSize();
        Vector4 b = sprite->border * sprite->borderScale;
        // Shrink the borders proportionally when the rect is smaller than both together.
        float fx = b.x + b.z > r.size.x ? r.size.x / (b.x + b.z) : 1.0f;
        float fy = b.y + b.w > r.size.y ? r.size.y / (b.y + b.w) : 1.0f;
        float xs[4] = {r.min.x, r.min.x + b.x * fx, r.max().x - b.z * fx, r.max().x};
        float ys[4] = {r.min.y, r.min.y + b.y * fy, r.max().y - b.w * fy, r.max().y};
        Vector2 duv = (uv1 - uv0) / glm::max(px, Vector2(1e-6f));
        float us[4] = {uv0.x, uv0.x + sprite->border.x * duv.x, uv1.x - sprite->border.z * duv.x,
                       uv1.x};
        // Image v runs down: the bottom border sits at the high end.
        float vs[4] = {uv1.y, uv1.y - sprite->border.y * duv.y, uv0.y + sprite->border.w * duv.y,
                       uv0.y};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                out.Rect(Vector2(xs[i], ys[j]), Vector2(xs[i + 1], ys[j + 1]),
                         Vector2(us[i], vs[j + 1]), Vector2(us[i + 1], vs[j]), c, tex);
        return;
    }
    out.Rect(r.min, r.max(), uv0, uv1, c, tex);
}

}  // namespace engine::ui

/*
 * Draws pictures pixel by pixel on the CPU and puts them on house ad cards. HouseAdCards loads the
 * tracks, walks the vehicle line-up, has a 512 by 256 picture drawn for each track and motorbike,
 * and interleaves the two lists. Both picture functions draw through Painter, whose strokes end in
 * Put, where colour is blended into the image bytes. Shapes are painted back to front, so the
 * order of the calls decides what covers what.
 */
#include "content/ads/house_ad_cards.h"

#include <algorithm>
#include <cmath>

#include "content/track/track_loader.h"
#include "engine/core/log.h"
#include "engine/render/image.h"

namespace content {

namespace {

using engine::Color;
using engine::Image;

/// A few drawing strokes on a CPU picture (y down, pixels).
class Painter {
  public:
    // The painter holds a reference, so the image must outlive it; both picture functions keep
    // theirs in a shared_ptr until they return.
    explicit Painter(Image& image) : image_(image) {}

    void Fill(const Color& c) {
        for (int y = 0; y < image_.height; ++y)
            for (int x = 0; x < image_.width; ++x)
                Put(x, y, c, 1.0f);
    }
    /// A vertical blend from `top` to `bottom`.
    void Gradient(const Color& top, const Color& bottom) {
        for (int y = 0; y < image_.height; ++y) {
            // Dividing by height - 1 makes the last row reach t = 1 exactly. A picture one row
            // high would divide by zero, so it takes `top`.
            const float t = image_.height > 1 ? float(y) / float(image_.height - 1) : 0.0f;
            const Color c = top * (1.0f - t) + bottom * t;
            for (int x = 0; x < image_.width; ++x)
                Put(x, y, c, 1.0f);
        }
    }
    /// A round-capped stroke from a to b, `width` pixels wide, edges smoothed.
    void Line(float ax, float ay, float bx, float by, float width, const Color& c) {
        const float r = width * 0.5f;
        // The loop covers the stroke's bounding box plus one pixel for the soft edge, clipped to
        // the picture. Put does not test its coordinates, so strokes that run off the edge depend
        // on this clipping.
        const int x0 = std::max(0, int(std::floor(std::min(ax, bx) - r - 1)));
        const int x1 = std::min(image_.width - 1, int(std::ceil(std::max(ax, bx) + r + 1)));
        const int y0 = std::max(0, int(std::floor(std::min(ay, by) - r - 1)));
        const int y1 = std::min(image_.height - 1, int(std::ceil(std::max(ay, by) + r + 1)));
        const float dx = bx - ax, dy = by - ay;
        const float len2 = dx * dx + dy * dy;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const float px = x + 0.5f - ax, py = y + 0.5f - ay;
                // Projects the pixel centre onto the segment. Clamping t to 0..1 measures pixels
                // past an end from the end point, which gives the round caps; a segment of no
                // length takes t = 0 instead of dividing by zero.
                const float t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f) : 0;
                const float ex = px - t * dx, ey = py - t * dy;
                const float d = std::sqrt(ex * ex + ey * ey);
                // Coverage fades over one pixel at the rim: with r = 3, a distance of 2.5 gives 1,
                // 3 gives 0.5 and 3.5 gives 0.
                const float cover = std::clamp(r - d + 0.5f, 0.0f, 1.0f);
                if (cover > 0.0f) Put(x, y, c, cover);
            }
    }
    // A stroke from a point to itself is nothing but its caps, so it comes out as a circle with
    // the stroke width as diameter.
    void Disc(float cx, float cy, float radius, const Color& c) {
        Line(cx, cy, cx, cy, radius * 2.0f, c);
    }
    // Approximates the circle by 48 chords of 7.5 degrees, their round caps closing the joints.
    // `radius` runs to the middle of the band, so half of `width` lies on either side. A
    // translucent colour would be blended twice where chords overlap.
    void Ring(float cx, float cy, float radius, float width, const Color& c) {
        const int steps = 48;
        for (int i = 0; i < steps; ++i) {
            const float a0 = 6.2831853f * i / steps, a1 = 6.2831853f * (i + 1) / steps;
            Line(cx + radius * std::cos(a0), cy + radius * std::sin(a0), cx + radius * std::cos(a1),
                 cy + radius * std::sin(a1), width, c);
        }
    }

  private:
    void Put(int x, int y, const Color& c, float cover) {
        uint8_t* p = image_.Pixel(x, y);
        // Colour alpha times coverage is the weight of the new colour: opaque white at coverage
        // 0.5 over a byte of 101 gives 50.5 + 127.5 = 178.
        const float a = std::clamp(c.a * cover, 0.0f, 1.0f);
        const float rgb[3] = {c.r, c.g, c.b};
        for (int i = 0; i < 3; ++i)
            p[i] =
                uint8_t(std::lround(p[i] * (1.0f - a) + std::clamp(rgb[i], 0.0f, 1.0f) * 255 * a));
        p[3] = uint8_t(std::lround(std::min(255.0f, p[3] + a * (255.0f - p[3]))));
    }
    Image& image_;
};

// Factors above 1 brighten, as the 1.1 for the ground does; components that pass 1 are clamped
// later in Put. The result is opaque whatever alpha came in.
Color Darker(const Color& c, float f) {
    return Color(c.r * f, c.g * f, c.b * f, 1.0f);
}

// Upper-cases the whole string, not just first letters. Bytes outside a to z stay as they are, so
// accented UTF-8 letters keep their case.
std::string Capitalised(const std::string& text) {
    std::string out = text;
    for (char& ch : out)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    return out;
}

}  // namespace

std::shared_ptr<Image> TrackOutlinePicture(const TrackDefinition& track, int width, int height) {
    auto image = std::make_shared<Image>(width, height);
    Painter paint(*image);
    const TrackLook& look = track.look;
    const Color ground = look.ground == "sand"   ? look.sand
                         : look.ground == "dirt" ? look.dirt
                                                 : look.grass;
    paint.Gradient(Darker(ground, 1.1f), Darker(ground, 0.7f));
    // The bounds below read the first point, and a road needs two; a shorter centreline returns
    // just the ground.
    if (track.centreline.size() < 2) return image;

    float minX = track.centreline[0].x, maxX = minX, minZ = track.centreline[0].z, maxZ = minZ;
    for (const auto& p : track.centreline) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
    }
    const float margin = 0.12f * std::min(width, height);
    // Taking the smaller scale fits both axes without distortion. At 512 by 256 the margin is
    // 30.72, so a track 400 by 300 units gets min(1.13, 0.65) = 0.65 pixels per unit. The floor of
    // 1 on the extents prevents a division by zero on a perfectly straight track.
    const float scale = std::min((width - 2 * margin) / std::max(1.0f, maxX - minX),
                                 (height - 2 * margin) / std::max(1.0f, maxZ - minZ));
    const float offX = (width - (maxX - minX) * scale) * 0.5f;
    const float offY = (height - (maxZ - minZ) * scale) * 0.5f;
    // North (+z) up on the picture.
    auto at = [&](const TrackControlPoint& p, float& x, float& y) {
        x = offX + (p.x - minX) * scale;
        y = height - (offY + (p.z - minZ) * scale);
    };
    const float road = std::max(6.0f, 0.035f * std::min(width, height));
    const size_t n = track.centreline.size();
    // Each pass goes round the whole loop before the next starts, so no kerb is painted over a
    // finished stretch of road. The kerb stroke is 1.5 road widths, leaving a quarter width
    // visible on either side.
    for (int pass = 0; pass < 3; ++pass) {
        const Color c = pass == 0 ? look.kerbA : pass == 1 ? look.road : look.roadLine;
        const float w = pass == 0 ? road * 1.5f : pass == 1 ? road : road * 0.12f;
        for (size_t i = 0; i < n; ++i) {
            float ax, ay, bx, by;
            at(track.centreline[i], ax, ay);
            // The modulo joins the last point back to the first and closes the circuit.
            at(track.centreline[(i + 1) % n], bx, by);
            paint.Line(ax, ay, bx, by, w, c);
        }
    }
    float sx, sy;
    at(track.centreline[0], sx, sy);
    paint.Disc(sx, sy, road * 0.9f, Color(1.0f, 1.0f, 1.0f, 1.0f));
    paint.Disc(sx, sy, road * 0.5f, Color(0.05f, 0.05f, 0.05f, 1.0f));
    return image;
}

std::shared_ptr<Image> BikePicture(const VehicleModel& bike, int width, int height) {
    auto image = std::make_shared<Image>(width, height);
    Painter paint(*image);
    paint.Gradient(Color(0.3f, 0.42f, 0.62f, 1.0f), Color(0.1f, 0.13f, 0.2f, 1.0f));
    // `u` is the drawing's unit, and the bike's measures are multiples of it. At 512 by 256 it is
    // min(128, 88.3) = 88.3 pixels, so height is the limit there.
    const float u = std::min(width / 4.0f, height / 2.9f);
    const float cx = width * 0.5f, ground = height * 0.5f + u * 0.75f;
    paint.Line(0, ground + u * 0.12f, float(width), ground + u * 0.12f, u * 0.1f,
               Color(0.2f, 0.2f, 0.22f, 1.0f));
    const float wheelR = u * 0.55f;
    const float rearX = cx - u * 1.05f, frontX = cx + u * 1.05f, axleY = ground - wheelR;
    const Color tyre(0.06f, 0.06f, 0.07f, 1.0f);
    for (float x : {rearX, frontX}) {
        // The band is centred at 0.82 of the wheel radius and 0.36 wide, so it spans 0.64 to 1.0
        // and its outer edge just touches `ground`.
        paint.Ring(x, axleY, wheelR * 0.82f, wheelR * 0.36f, tyre);
        paint.Ring(x, axleY, wheelR * 0.5f, wheelR * 0.08f, bike.trim);
        paint.Disc(x, axleY, wheelR * 0.14f, bike.trim);
    }
    // Swing arm and forks in the trim colour, the body and tank in the paint.
    paint.Line(rearX, axleY, cx - u * 0.1f, axleY - u * 0.25f, u * 0.12f, bike.trim);
    paint.Line(frontX, axleY, cx + u * 0.65f, axleY - u * 0.95f, u * 0.1f, bike.trim);
    paint.Line(cx - u * 0.55f, axleY - u * 0.45f, cx + u * 0.7f, axleY - u * 0.75f, u * 0.42f,
               bike.paint);
    paint.Line(cx - u * 1.05f, axleY - u * 0.62f, cx - u * 0.35f, axleY - u * 0.55f, u * 0.22f,
               bike.paint);
    paint.Line(cx + u * 0.45f, axleY - u * 0.95f, cx + u * 0.95f, axleY - u * 0.55f, u * 0.3f,
               Darker(bike.paint, 0.75f));
    // The rider tucked in: leg, back, arm, helmet.
    paint.Line(cx - u * 0.35f, axleY - u * 0.7f, cx + u * 0.05f, axleY - u * 0.2f, u * 0.2f,
               bike.riderSuit);
    paint.Line(cx - u * 0.4f, axleY - u * 0.75f, cx + u * 0.35f, axleY - u * 1.2f, u * 0.3f,
               bike.riderSuit);
    paint.Line(cx + u * 0.3f, axleY - u * 1.15f, cx + u * 0.62f, axleY - u * 0.95f, u * 0.14f,
               bike.riderSuit);
    paint.Disc(cx + u * 0.5f, axleY - u * 1.35f, u * 0.24f, bike.helmet);
    return image;
}

std::vector<engine::HouseAdCard> HouseAdCards() {
    std::vector<std::string> errors;
    const std::vector<TrackDefinition> tracks = TrackLoader::LoadAll(&errors);
    for (const auto& e : errors)
        engine::Log::Warning(e);
    std::vector<engine::HouseAdCard> trackCards, bikeCards;
    for (const auto& track : tracks) {
        engine::HouseAdCard card;
        card.title = Capitalised(track.name);
        card.line = track.description.empty() ? "A new track to race." : track.description;
        card.color = Darker(track.look.road, 0.8f);
        card.picture = TrackOutlinePicture(track, 512, 256);
        trackCards.push_back(std::move(card));
    }
    for (const auto& model : VehicleModels()) {
        // BikePicture draws a two-wheeler with a rider, so cars get no card.
        if (model.car) continue;
        engine::HouseAdCard card;
        card.title = Capitalised(model.name);
        card.line = model.description + " Top speed " +
                    std::to_string(static_cast<int>(std::lround(model.topSpeed))) + " km/h.";
        card.color = Darker(model.paint, 0.35f);
        card.picture = BikePicture(model, 512, 256);
        bikeCards.push_back(std::move(card));
    }
    std::vector<engine::HouseAdCard> cards;
    // Takes one of each per turn until the longer list ends: two tracks and four bikes give track,
    // bike, track, bike, bike, bike.
    for (size_t i = 0; i < std::max(trackCards.size(), bikeCards.size()); ++i) {
        if (i < trackCards.size()) cards.push_back(trackCards[i]);
        if (i < bikeCards.size()) cards.push_back(bikeCards[i]);
    }
    return cards;
}

}  // namespace content

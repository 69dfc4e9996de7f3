#include "widgets/frame/ZVMessageBox.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "base/VSystem.h"
#include "framework/gl/GLWindowManager.h"
#include "widgets/frame/ZVButton.h"
#include "widgets/skin/ZVFontText.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/skin/ZVSkinQuad.h"
#include "widgets/skin/ZVWinSkin.h"

namespace {

constexpr int OK_BOTTOM_GAP = 5;
// Lines set as close as they go lie the face's ascent and descent and this
// many pixels apart: hinting takes a glyph a pixel past them (a cedilla at
// 14 pixels), and a row stays clear between one line's descenders and the
// next one's accents.
constexpr int LINE_CLEARANCE = 2;
constexpr double LINE_STEP_FONTS = 5;  // a line step is 5 font sizes over the screen height
constexpr float BAND_PAD_FONTS = 0.75f;  // the band reaches this far past the outer lines' centres

// One line of the box: units [begin, end) of the text, or (cut) a word too
// wide for any line, cut with dots when it is built.
struct Span {
    size_t begin, end;
    bool cut;
};

// The lines of the "\n" line starting at begin, in room pixels: whole when it
// fits, else broken at spaces (the spaces at a break go), a word wider than
// room on a line of its own. width(b, e) measures units [b, e) and adds up (a
// font's advances). emit(span) returns false to stop; *end receives where the
// line ends (its "\n" or the text's end). Words are found and measured as
// the lines reach them, so a stop leaves the rest of the text unread.
template <class Width, class Emit>
bool WrapLine(const std::u16string& text, size_t begin, int room, Width width, Emit emit,
              size_t* end) {
    const auto lineEnd = [&](size_t pos) { return pos == text.size() || text[pos] == u'\n'; };
    const auto wordEnd = [&](size_t pos, size_t limit) {
        while (pos < limit && !lineEnd(pos) && text[pos] != u' ') ++pos;
        return pos;
    };
    // Only a short line can fit whole: one longer than a drawn line never does.
    const size_t probe = std::min(text.size(), begin + ZVMessageBox::MAX_LINE_UNITS + 1);
    const size_t newline = std::find(text.begin() + begin, text.begin() + probe, u'\n') - text.begin();
    if (lineEnd(newline) && width(begin, newline) <= room) {
        *end = newline;
        return emit(Span{begin, newline, false});
    }
    bool open = false, emitted = false;
    size_t lineBegin = begin, lineStop = begin, pos = begin;
    int lineWidth = 0;
    for (;;) {
        const size_t gap = pos;
        while (!lineEnd(pos) && text[pos] == u' ') ++pos;
        if (lineEnd(pos)) break;
        const size_t word = pos;
        // A word longer than a drawn line is cut at once; its end is looked
        // for only when the box goes on after it.
        pos = wordEnd(pos, word + ZVMessageBox::MAX_LINE_UNITS + 1);
        const int wordWidth = width(word, pos);
        if (open) {
            const int joined = lineWidth + width(gap, word) + wordWidth;
            if (joined <= room) {
                lineStop = pos;
                lineWidth = joined;
                continue;
            }
            open = false;
            emitted = true;
            if (!emit(Span{lineBegin, lineStop, false})) return false;
        }
        if (wordWidth > room) {
            emitted = true;
            if (!emit(Span{word, pos, true})) return false;
            pos = wordEnd(pos, text.size());
            continue;
        }
        open = true;
        lineBegin = word;
        lineStop = pos;
        lineWidth = wordWidth;
    }
    *end = pos;
    if (open || !emitted) return emit(Span{lineBegin, lineStop, false});
    return true;
}

// Every line of the text in room pixels, in order, until emit returns false:
// cut at "\n" (a final "\n" ends the last line instead of starting an empty
// one), each broken to room.
template <class Width, class Emit>
void WrapText(const std::u16string& text, int room, Width width, Emit emit) {
    for (size_t begin = 0; begin < text.size();) {
        size_t end = text.size();
        if (!WrapLine(text, begin, room, width, emit, &end)) return;
        begin = end + 1;
    }
}

std::u16string TextOrNone(const char16_t* text) { return text ? text : u""; }

}  // namespace

ZVMessageBox::ZVMessageBox(int width, int height, int x, int y, const char16_t* title,
                           const char16_t* text, int mode)
    : ZVMessageBox(width, height, x, y, title, TextOrNone(text), mode) {}

ZVMessageBox* ZVMessageBox::NewInBand(const char16_t* title, const char16_t* text, int mode) {
    return NewInBand(title, TextOrNone(text), mode);
}

ZVMessageBox* ZVMessageBox::NewInBand(const char16_t* title, std::u16string text, int mode) {
    return new ZVMessageBox(g_band_width, g_band_height, (g_screen_width - g_band_width) / 2,
                            (g_screen_height - g_band_height) / 2, title, std::move(text), mode);
}

ZVMessageBox::ZVMessageBox(int width, int height, int x, int y, const char16_t* title,
                           std::u16string text, int mode)
    : ZVWinBase(nullptr, mode == MODE_OK),
      m_text(std::move(text)),
      m_mode(mode),
      m_homeTop(y),
      m_homeHeight(height) {
    SetTitle(title);
    // The cross in the bar does what OK does; a box without OK is closed by
    // its owner alone and shows no cross.
    if (mode == MODE_OK) SetCloseCallback(&ZVMessageBox::OnCloseClick, nullptr);
    // A menu or screen opened while it stands (a login's menu, published
    // under a server's message) comes up below it: its OK stays the tap's.
    SetKeptOnTop(true);
    Create(width, height, nullptr);
    SetPosition(x, y);
}

ZVMessageBox::ZVMessageBox(int width, int height, int x, int y, const char16_t* title,
                           const char16_t* text)
    : ZVMessageBox(width, height, x, y, title, text, MODE_OK) {}

ZVMessageBox::~ZVMessageBox() = default;

void ZVMessageBox::SetText(const char16_t* text) { SetText(TextOrNone(text)); }

void ZVMessageBox::SetText(const std::u16string& text) {
    std::lock_guard<VCriticalSection> lock(m_textLock);
    if (text == m_text) return;
    m_text = text;
    m_textDirty = true;
}

void ZVMessageBox::SetTextColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    std::lock_guard<VCriticalSection> lock(m_textLock);
    const uint8_t color[4] = {r, g, b, a};
    std::copy(color, color + 4, m_textColor);
}

std::u16string ZVMessageBox::GetText() {
    std::lock_guard<VCriticalSection> lock(m_textLock);
    return m_text;
}

size_t ZVMessageBox::GetBuiltLineCount() {
    std::lock_guard<VCriticalSection> lock(m_textLock);
    return m_lines.size();
}

std::vector<std::u16string> ZVMessageBox::GetBuiltLines() {
    std::lock_guard<VCriticalSection> lock(m_textLock);
    std::vector<std::u16string> lines;
    for (const Line& line : m_lines) lines.push_back(line.text);
    return lines;
}

size_t ZVMessageBox::LineRoom::Capacity(double at) const {
    if (last < first) return 0;
    // The room was sized for a whole number of steps: rounding must not lose one.
    return static_cast<size_t>((last - first) / at + 1e-6) + 1;
}

double ZVMessageBox::LineRoom::StepFor(size_t count) const {
    if (count < 2 || Capacity(step) >= count) return step;
    return std::max(closest, std::floor((last - first) / (count - 1)));
}

// Line centres keep clear of the bar, the frame and OK by the margin and
// what the font's line reaches above and below a line's centre (its ascent,
// accents included, and its descent). The step is the one the box has at
// the height its owner gave it (5 font sizes over the screen height in its
// own units), so a grown box gains room for lines instead of spreading them.
ZVMessageBox::LineRoom ZVMessageBox::RoomAt(int height, const GLText& font) {
    int width, current;
    GetSize(&width, &current);
    GLRect client;
    GetClientRect(&client);
    const int bottom = m_mode == MODE_OK ? OkTop(height) : client.bottom + height - current;
    int screenWidth, screenHeight;
    GLWindowManager::ScreenSize(&screenWidth, &screenHeight);
    screenHeight = std::max(1, screenHeight);
    LineRoom room;
    room.first = client.top + TextMargin() + font.GetPixelLineAbove();
    room.last = bottom - TextMargin() - font.GetPixelLineBelow();
    room.step = LINE_STEP_FONTS * g_font_size * m_homeHeight / (2.0 * screenHeight);
    const int lineHeight = font.GetPixelLineAbove() + font.GetPixelLineBelow() + LINE_CLEARANCE;
    room.closest = std::min<double>(room.step, lineHeight);
    return room;
}

// Render thread, m_textLock held. The text is cut at "\n" and each line
// broken at spaces to the room inside the box, only as far as the tallest
// box it may grow to can show at the closest step (and one line more, which
// tells that it overflows). A box whose lines need another height asks for
// it and builds them once it has it (OnResize); at the tallest height lines
// that do not fit at the usual step come closer. Line i of n sits n step / 2
// - step / 4 - (i + 1) step above the centre (one line alone at the centre),
// moved as a whole into the room where that leaves it.
void ZVMessageBox::BuildLines() {
    m_textDirty = false;
    m_lines.clear();
    int width, height;
    GetSize(&width, &height);
    int screenWidth, screenHeight;
    GLWindowManager::ScreenSize(&screenWidth, &screenHeight);
    const int tallest = std::max(m_homeHeight, screenHeight);
    const std::string font = VSystem::DataFolder() + g_font_file;
    GLText measure;
    measure.SetFont(font, g_font_size);
    const LineRoom now = RoomAt(height, measure);
    const LineRoom full = RoomAt(tallest, measure);
    const size_t most = full.Capacity(full.step);
    const size_t mostClose = full.Capacity(full.closest);
    GLRect client;
    GetClientRect(&client);
    const int room = std::max(1, client.right - client.left - 2 * TextMargin());
    auto textOf = [this](size_t begin, size_t end) {
        return ZVFontText(m_text.substr(begin, std::min(end - begin, MAX_LINE_UNITS)));
    };
    auto measured = [&](size_t begin, size_t end) {
        if (begin == end) return 0;
        // Longer than a line is ever drawn: wider than any, and left unmeasured.
        if (end - begin > MAX_LINE_UNITS) return room + 1;
        return measure.GetPixelWidth(textOf(begin, end));
    };
    std::vector<Span> spans;
    WrapText(m_text, room, measured, [&](const Span& span) {
        spans.push_back(span);
        return spans.size() <= mostClose;
    });
    // The height at which the lines to show just fit: the room grows with
    // the box, the step stays.
    int fitting = tallest;
    if (spans.empty()) {
        fitting = m_homeHeight;
    } else if (spans.size() <= most) {
        const double missing = (spans.size() - 1) * now.step - (now.last - now.first);
        fitting = height + static_cast<int>(std::ceil(missing));
    }
    const int target = std::clamp(fitting, m_homeHeight, tallest);
    if (target != height) {
        Grow(target);
        return;
    }
    const double step = now.StepFor(spans.size());
    const size_t n = std::min(spans.size(), now.Capacity(step));
    if (n == 0) return;
    auto centre = [&](size_t i) {
        const double below = n < 2 ? 0 : (i + 1.25 - n / 2.0) * step;
        return height / 2.0 + below;
    };
    double shift = 0;
    if (centre(0) < now.first) shift = now.first - centre(0);
    if (centre(n - 1) + shift > now.last) shift = now.last - centre(n - 1);
    const ZVPixelSpace space(width, height);
    for (size_t i = 0; i < n; ++i) {
        const Span& span = spans[i];
        Line line;
        line.text = textOf(span.begin, span.end);
        if (span.cut) line.text = ZVFitText(measure, line.text, room);
        // The last line that fits tells that more of the text did not.
        if (i + 1 == n && spans.size() > n && !span.cut) {
            line.text = ZVCutWithDots(measure, line.text, room);
        }
        line.object = std::make_unique<GLText>();
        line.object->SetFont(font, g_font_size);
        line.x = 0;
        // On a whole pixel: a step of half pixels blurred every other line.
        line.y = space.Y(static_cast<float>(std::round(centre(i) + shift)));
        m_lines.push_back(std::move(line));
    }
}

// About the centre the owner gave the box, inside the screen; shown again,
// text and OK, once the frame pass has carried the new height out.
void ZVMessageBox::Grow(int height) {
    int width, current;
    GetSize(&width, &current);
    int screenWidth, screenHeight;
    GLWindowManager::ScreenSize(&screenWidth, &screenHeight);
    const int centre = m_homeTop + m_homeHeight / 2;
    const int top = std::clamp(centre - height / 2, 0, std::max(0, screenHeight - height));
    m_growing = true;
    if (m_ok) m_ok->SetVisible(false);
    const int left = GetRect().left;
    Resize(width, height);
    SetPosition(left, top);
}

int ZVMessageBox::TextMargin() { return std::max(1, g_font_size / 2); }

int ZVMessageBox::OkTop(int height) {
    return height - ZVButton::GetFaceHeight() - g_win_rects.rect[WIN_DOWN_CORNER].Height() -
           OK_BOTTOM_GAP;
}

// Behind the built lines, across the client area and inside it, a band in
// the box's colour at full opacity: the text stays legible however
// translucent the box and whatever lies under it.
void ZVMessageBox::BuildBand(const std::array<uint8_t, 4>& color) {
    m_bandColor = color;
    m_bandShown = false;
    m_bandDirty = false;
    if (m_lines.empty()) return;
    int width, height;
    GetSize(&width, &height);
    GLRect client;
    GetClientRect(&client);
    const ZVPixelSpace space(width, height);
    const float pad = space.Units(BAND_PAD_FONTS * g_font_size);
    const float top = std::min(m_lines.front().y + pad, space.Y(static_cast<float>(client.top)));
    const float bottom =
        std::max(m_lines.back().y - pad, space.Y(static_cast<float>(client.bottom)));
    if (top <= bottom) return;
    const float left = space.X(static_cast<float>(client.left));
    const float right = space.X(static_cast<float>(client.right));
    const uint8_t r = color[0], g = color[1], b = color[2];
    const ZVColorVertex quad[4] = {{{r, g, b, 255}, left, bottom},
                                   {{r, g, b, 255}, left, top},
                                   {{r, g, b, 255}, right, bottom},
                                   {{r, g, b, 255}, right, top}};
    m_band.SetVertices(quad, 4, GL_TRIANGLE_STRIP, GL_C4UB_V2F);
    m_bandShown = true;
}

void ZVMessageBox::OnCreate(GLWindow* window, GLCamera* camera) {
    ZVWinBase::OnCreate(window, camera);
    if (m_mode != MODE_OK) return;
    int width, height;
    GetSize(&width, &height);
    m_ok = new ZVButton(OK_WIDTH, (width - OK_WIDTH) / 2, OkTop(height), u"OK", this);
    m_ok->SetOnClick(OnOkClick, this);
    m_ok->SetOnPointerClick(OnOkPointerClick, this);
}

void ZVMessageBox::OnResize(GLWindow* window, GLCamera* camera) {
    ZVWinBase::OnResize(window, camera);
    int width, height;
    GetSize(&width, &height);
    if (m_ok) {
        m_ok->SetPosition((width - OK_WIDTH) / 2, OkTop(height));
        m_ok->SetVisible(true);
    }
    std::lock_guard<VCriticalSection> lock(m_textLock);
    m_growing = false;
    m_textDirty = true;
}

void ZVMessageBox::OnPaint(GLWindow* window, GLCamera* camera, int pass) {
    ZVWinBase::OnPaint(window, camera, pass);
    const std::array<uint8_t, 4> color = GetBackgroundColor();
    std::lock_guard<VCriticalSection> lock(m_textLock);
    if (m_textDirty) {
        BuildLines();
        m_bandDirty = true;
    }
    if (m_growing) return;
    if (m_bandDirty || color != m_bandColor) BuildBand(color);
    if (m_bandShown) m_band.Draw();
    for (Line& line : m_lines) {
        line.object->SetColor(m_textColor);
        line.object->Translate(line.x, line.y, 0);
        line.object->Draw(line.text);
    }
}

void ZVMessageBox::OnOkClick(GLWindow*, int mouseButton, const GLPoint*, int, void* box) {
    if (mouseButton == GLW_BUTTON_LEFT) static_cast<ZVMessageBox*>(box)->Destroy();
}

void ZVMessageBox::OnOkPointerClick(GLWindow*, int, const GLPoint*, void* box) {
    static_cast<ZVMessageBox*>(box)->Destroy();
}

void ZVMessageBox::OnCloseClick(ZVWinBase* box, void*) { box->Destroy(); }

#include "widgets/frame/ZVMessageBox.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/VSystem.h"
#include "framework/gl/GLEnv.h"
#include "widgets/frame/ZVButton.h"
#include "widgets/skin/ZVFontText.h"
#include "widgets/skin/ZVLayout.h"
#include "widgets/skin/ZVSkinQuad.h"
#include "widgets/skin/ZVWinSkin.h"

namespace {

constexpr int OK_BOTTOM_GAP = 5;
constexpr float LINE_STEP_FONTS = 5;  // a line step is 5 font sizes over the screen height
constexpr float BAND_PAD_FONTS = 0.75f;  // the band reaches this far past the outer lines' centres

// Where each line starts, by the rule that a final "\n" ends the last line
// instead of starting an empty one.
template <class Visit>
void ForEachLine(const std::u16string& text, Visit visit) {
    if (text.empty()) return;
    size_t start = 0;
    for (size_t index = 0;; ++index) {
        const size_t end = text.find(u'\n', start);
        if (!visit(index, start, end == std::u16string::npos ? text.size() : end)) return;
        if (end == std::u16string::npos || end + 1 == text.size()) return;
        start = end + 1;
    }
}

// One line of the box: units [begin, end) of the text, or (cut) a word too
// wide for any line, cut with dots when it is built.
struct Span {
    size_t begin, end;
    bool cut;
};

// The lines of one "\n" line [begin, end) of the text in room pixels: whole
// when it fits, else broken at spaces (the spaces at a break go), a word
// wider than room on a line of its own. width(b, e) measures units [b, e)
// and adds up (a font's advances). emit(span) returns false to stop.
template <class Width, class Emit>
bool WrapLine(const std::u16string& text, size_t begin, size_t end, int room, Width width,
              Emit emit) {
    if (width(begin, end) <= room) return emit(Span{begin, end, false});
    bool open = false, emitted = false;
    size_t lineBegin = begin, lineEnd = begin;
    int lineWidth = 0;
    for (size_t pos = begin; pos < end;) {
        const size_t gap = pos;
        while (pos < end && text[pos] == u' ') ++pos;
        if (pos == end) break;
        const size_t word = pos;
        while (pos < end && text[pos] != u' ') ++pos;
        const int wordWidth = width(word, pos);
        if (open) {
            const int joined = lineWidth + width(gap, word) + wordWidth;
            if (joined <= room) {
                lineEnd = pos;
                lineWidth = joined;
                continue;
            }
            open = false;
            emitted = true;
            if (!emit(Span{lineBegin, lineEnd, false})) return false;
        }
        if (wordWidth > room) {
            emitted = true;
            if (!emit(Span{word, pos, true})) return false;
            continue;
        }
        open = true;
        lineBegin = word;
        lineEnd = pos;
        lineWidth = wordWidth;
    }
    if (open || !emitted) return emit(Span{lineBegin, lineEnd, false});
    return true;
}

// Every line of the text in room pixels, in order, with its index.
template <class Width, class Visit>
void ForEachBoxLine(const std::u16string& text, int room, Width width, Visit visit) {
    size_t index = 0;
    ForEachLine(text, [&](size_t, size_t begin, size_t end) {
        return WrapLine(text, begin, end, room, width,
                        [&](const Span& span) { return visit(index++, span); });
    });
}

}  // namespace

ZVMessageBox::ZVMessageBox(int width, int height, int x, int y, const char16_t* title,
                           const char16_t* text, int mode)
    : ZVWinBase(nullptr, mode == MODE_OK), m_text(text ? text : u""), m_mode(mode) {
    SetTitle(title);
    // The cross in the bar does what OK does; a box without OK is closed by
    // its owner alone and shows no cross.
    if (mode == MODE_OK) SetCloseCallback(&ZVMessageBox::OnCloseClick, nullptr);
    Create(width, height, nullptr);
    SetPosition(x, y);
}

ZVMessageBox::ZVMessageBox(int width, int height, int x, int y, const char16_t* title,
                           const char16_t* text)
    : ZVMessageBox(width, height, x, y, title, text, MODE_OK) {}

ZVMessageBox::~ZVMessageBox() = default;

void ZVMessageBox::SetText(const char16_t* text) { SetText(std::u16string(text ? text : u"")); }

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

size_t ZVMessageBox::GetLineCount() {
    std::lock_guard<VCriticalSection> lock(m_textLock);
    return m_lineCount;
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

// Render thread, m_textLock held. The text is cut at "\n" and each line
// broken at spaces to the room inside the box. Line i of n sits at y = n
// step / 2 - step / 4 - (i + 1) step (one line alone at the centre); only
// lines within a step of the box's own range [-1, 1] are built, so a hostile
// text of millions of lines costs a scan, not millions of text objects.
void ZVMessageBox::BuildLines() {
    m_textDirty = false;
    m_lines.clear();
    const std::u16string shown = ZVFontText(m_text);
    const std::string font = VSystem::DataFolder() + g_font_file;
    GLText measure;
    measure.SetFont(font, g_font_size);
    GLRect client;
    GetClientRect(&client);
    const int room = std::max(1, client.right - client.left - 2 * TextMargin());
    auto width = [&](size_t begin, size_t end) {
        return begin == end ? 0 : measure.GetPixelWidth(shown.substr(begin, end - begin));
    };
    m_lineCount = 0;
    ForEachBoxLine(shown, room, width, [this](size_t, const Span&) {
        ++m_lineCount;
        return true;
    });
    if (m_lineCount == 0) return;
    const GLEnv* env = GLGetEnv();
    const int screenHeight = env && env->GetSize().second > 0 ? env->GetSize().second : 1;
    const double step = static_cast<double>(g_font_size) / screenHeight * LINE_STEP_FONTS;
    const double n = static_cast<double>(m_lineCount);
    const double top = m_lineCount < 2 ? 0 : n * step / 2 - step / 4;
    const double reach = 1 + step;
    // y_i within [-reach, reach]: i from (top - reach) / step - 1 to (top + reach) / step - 1.
    const double first = m_lineCount < 2 ? 0 : std::max(0.0, std::ceil((top - reach) / step - 1));
    const double last = m_lineCount < 2 ? 0 : std::min(n - 1, std::floor((top + reach) / step - 1));
    ForEachBoxLine(shown, room, width, [&](size_t index, const Span& span) {
        if (index < first) return true;
        if (index > last) return false;
        Line line;
        line.text = shown.substr(span.begin, std::min(span.end - span.begin, MAX_LINE_UNITS));
        if (span.cut) line.text = ZVFitText(measure, line.text, room);
        line.object = std::make_unique<GLText>();
        line.object->SetFont(font, g_font_size);
        line.x = 0;
        line.y = m_lineCount < 2 ? 0.0f : static_cast<float>(top - (index + 1) * step);
        m_lines.push_back(std::move(line));
        return true;
    });
}

int ZVMessageBox::TextMargin() { return std::max(1, g_font_size / 2); }

// Behind the built lines, across the client area and inside it, a band in
// the box's colour at full opacity: the text stays legible however
// translucent the box and whatever lies under it.
void ZVMessageBox::BuildBand(const std::array<uint8_t, 4>& color) {
    m_bandColor = color;
    m_bandShown = false;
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
    {
        std::lock_guard<VCriticalSection> lock(m_textLock);
        BuildLines();
    }
    if (m_mode != MODE_OK) return;
    int width, height;
    GetSize(&width, &height);
    const int y = height - ZVButton::GetFaceHeight() -
                  g_win_rects.rect[WIN_DOWN_CORNER].Height() - OK_BOTTOM_GAP;
    auto* ok = new ZVButton(OK_WIDTH, (width - OK_WIDTH) / 2, y, u"OK", this);
    ok->SetOnClick(OnOkClick, this);
    ok->SetOnPointerClick(OnOkPointerClick, this);
}

void ZVMessageBox::OnPaint(GLWindow* window, GLCamera* camera, int pass) {
    ZVWinBase::OnPaint(window, camera, pass);
    const std::array<uint8_t, 4> color = GetBackgroundColor();
    std::lock_guard<VCriticalSection> lock(m_textLock);
    const bool rebuilt = m_textDirty;
    if (m_textDirty) BuildLines();
    if (rebuilt || color != m_bandColor) BuildBand(color);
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

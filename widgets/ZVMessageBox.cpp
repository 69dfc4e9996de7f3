#include "widgets/ZVMessageBox.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/VSystem.h"
#include "framework/gl/GLEnv.h"
#include "widgets/ZVButton.h"
#include "widgets/ZVFontText.h"
#include "widgets/ZVLayout.h"
#include "widgets/ZVWinSkin.h"

namespace {

constexpr int OK_BOTTOM_GAP = 5;
constexpr float LINE_STEP_FONTS = 5;  // a line step is 5 font sizes over the screen height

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

size_t CountLines(const std::u16string& text) {
    size_t count = 0;
    ForEachLine(text, [&count](size_t, size_t, size_t) {
        ++count;
        return true;
    });
    return count;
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

// Render thread, m_textLock held. Line i of n sits at y = n step / 2 -
// step / 4 - (i + 1) step (one line alone at the centre); only lines within
// a step of the box's own range [-1, 1] are built, so a hostile text of
// millions of lines costs a scan, not millions of text objects.
void ZVMessageBox::BuildLines() {
    m_textDirty = false;
    m_lines.clear();
    m_lineCount = CountLines(m_text);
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
    const std::string font = VSystem::DataFolder() + g_font_file;
    ForEachLine(m_text, [&](size_t index, size_t begin, size_t end) {
        if (index < first) return true;
        if (index > last) return false;
        Line line;
        line.text = ZVFontText(m_text.substr(begin, std::min(end - begin, MAX_LINE_UNITS)));
        line.object = std::make_unique<GLText>();
        line.object->SetFont(font, g_font_size);
        line.x = 0;
        line.y = m_lineCount < 2 ? 0.0f : static_cast<float>(top - (index + 1) * step);
        m_lines.push_back(std::move(line));
        return true;
    });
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
    std::lock_guard<VCriticalSection> lock(m_textLock);
    if (m_textDirty) BuildLines();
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

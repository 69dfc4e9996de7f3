// A framed window that creates controls in its OnCreate, after the skin is
// loaded, as the client's screens do.
#pragma once

#include <functional>

#include "widgets/frame/ZVWinBase.h"

namespace zvtest {

class ControlHost : public ZVWinBase {
public:
    using Maker = std::function<void(ControlHost* host)>;
    // Created at (x, y) with the given size; make runs in OnCreate.
    ControlHost(int x, int y, int width, int height, Maker make)
        : ZVWinBase(nullptr), m_make(std::move(make)) {
        Create(width, height, nullptr);
        SetPosition(x, y);
    }

    void OnCreate(GLWindow* window, GLCamera* camera) override {
        ZVWinBase::OnCreate(window, camera);
        if (m_make) m_make(this);
    }

private:
    Maker m_make;
};

}  // namespace zvtest

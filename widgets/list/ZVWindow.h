#pragma once
// ZVWindow: a window of the interface description shown as a framed window
// whose client area holds a ZVWList with one row per widget record. The menu
// opens it, activates and deactivates its rows around window transitions,
// and learns from it that the list is ready (item callback) and that a row
// with a sub-window was clicked (open callback).
//
// Threads: constructed on any thread; OnCreate and OnResize on the render
// thread, the other operations under the window manager's lock (the menu's
// handlers). The record belongs to the interface tree, which outlives the
// window.
#include "widgets/list/ZVWElement.h"
#include "widgets/frame/ZVWinBase.h"

class ZVWList;
struct UIWindowRecord;

class ZVWindow : public ZVWinBase {
 public:
  ZVWindow(UIWindowRecord* record, int width, int height, int x, int y, GLTex* icon,
           GLWindow* parent, ZVWElement::ItemCallback itemCallback, void* itemUser,
           ZVWElement::OpenCallback openCallback, void* openUser);
  ZVWindow(UIWindowRecord* record, int width, int height, int x, int y, GLTex* icon,
           GLWindow* parent);

  // The window record holding the widget whose sub-window this is; else null.
  UIWindowRecord* GetOwnerWindow() const;
  UIWindowRecord* GetRecord() const { return m_record; }
  ZVWList* GetList() const { return m_list; }
  void ActivateElements();
  void DeactivateElements();
  void SetOpenCallback(ZVWElement::OpenCallback callback, void* user);

  void OnCreate(GLWindow* window, GLCamera* camera) override;
  void OnResize(GLWindow* window, GLCamera* camera) override;

 private:
  ZVWElement::OpenCallback m_onOpen;
  void* m_onOpenUser;
  ZVWList* m_list = nullptr;
  UIWindowRecord* m_record;
};

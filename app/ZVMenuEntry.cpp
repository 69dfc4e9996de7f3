#include "app/ZVMenuEntry.h"

ZVMenuEntry::ZVMenuEntry(UIIconRecord* icon) : m_up(new GLTex), m_down(new GLTex), m_icon(icon) {}

ZVMenuEntry::~ZVMenuEntry() {
  // The atlas texture is the atlases' own: only the quads go.
  m_up->Release();
  m_down->Release();
  delete m_up;
  delete m_down;
}

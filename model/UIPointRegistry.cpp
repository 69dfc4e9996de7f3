/*
 * Threads the chains through the points' own m_sid_prev and m_sid_next, with a hash map from
 * parameter id to each chain's head and tail, so that adding and unlinking need no walk along the
 * chain.
 */
#include "model/UIPointRegistry.h"

#include "model/UIDataPoint.h"

void UIPointRegistry::Add(UIDataPoint* point) {
  if (point == nullptr) return;
  Chain& chain = m_chains[point->m_sid];
  // Adding a linked point again changes nothing: it either has a predecessor or is the head.
  if (point->m_sid_prev != nullptr || chain.head == point) return;
  point->m_sid_prev = chain.tail;
  point->m_sid_next = nullptr;
  if (chain.tail != nullptr) {
    chain.tail->m_sid_next = point;
  } else {
    chain.head = point;
  }
  chain.tail = point;
  ++m_count;
}

void UIPointRegistry::Remove(UIDataPoint* point) {
  if (point == nullptr) return;
  auto it = m_chains.find(point->m_sid);
  if (it == m_chains.end()) return;
  Chain& chain = it->second;
  if (point->m_sid_prev == nullptr && chain.head != point) return;
  if (point->m_sid_prev != nullptr) {
    point->m_sid_prev->m_sid_next = point->m_sid_next;
  } else {
    chain.head = point->m_sid_next;
  }
  if (point->m_sid_next != nullptr) {
    point->m_sid_next->m_sid_prev = point->m_sid_prev;
  } else {
    chain.tail = point->m_sid_prev;
  }
  point->m_sid_prev = nullptr;
  point->m_sid_next = nullptr;
  --m_count;
  // An emptied chain leaves the map, so ids without points take no room.
  if (chain.head == nullptr) m_chains.erase(it);
}

UIDataPoint* UIPointRegistry::First(int sid) const {
  auto it = m_chains.find(sid);
  return it == m_chains.end() ? nullptr : it->second.head;
}

UIDataPoint* UIPointRegistry::Next(const UIDataPoint* point) {
  return point == nullptr ? nullptr : point->m_sid_next;
}

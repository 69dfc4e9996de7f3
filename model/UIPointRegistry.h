#pragma once
// The registry of every live data point.
//
// Points are chained per parameter id in creation order, so a server value
// reaches the points of its id without a scan of all points, and creating or
// deleting a point costs a hash lookup instead of a copy of the whole list.
//
// Threads: none of its own. Every call is made under the data lock
// (g_data_lock); the registry itself takes no lock.
#include <cstddef>
#include <unordered_map>

class UIDataPoint;

class UIPointRegistry {
public:
  // Appends point at the end of its parameter id's chain.
  void Add(UIDataPoint* point);
  // Unlinks point; nothing when it is not registered.
  void Remove(UIDataPoint* point);
  // Number of registered points.
  std::size_t Count() const { return m_count; }
  // The oldest point with parameter id sid, or null; continue with Next.
  UIDataPoint* First(int sid) const;
  // The point after point in its parameter id's chain, or null.
  static UIDataPoint* Next(const UIDataPoint* point);

private:
  struct Chain {
    UIDataPoint* head = nullptr;
    UIDataPoint* tail = nullptr;
  };
  std::unordered_map<int, Chain> m_chains;
  std::size_t m_count = 0;
};

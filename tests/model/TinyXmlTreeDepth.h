#pragma once
// Depth of the element tree TinyXML built (elements only, leaves included),
// walked without recursion. Shared by the nesting tests and the fuzz target,
// which check that the pre-scan never counts less than the parser nests.
#include <tinyxml.h>

inline int TinyXmlTreeDepth(const TiXmlDocument& document) {
  int deepest = 0;
  int depth = 0;
  const TiXmlNode* node = document.FirstChild();
  while (node != nullptr) {
    if (node->ToElement() != nullptr && depth + 1 > deepest) deepest = depth + 1;
    if (node->FirstChild() != nullptr) {
      node = node->FirstChild();
      ++depth;
      continue;
    }
    while (node != nullptr && node != &document && node->NextSibling() == nullptr) {
      node = node->Parent();
      --depth;
    }
    node = (node == nullptr || node == &document) ? nullptr : node->NextSibling();
  }
  return deepest;
}

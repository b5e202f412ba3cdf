// A text field of the window's form whose every assignment is counted, and
// whose value may be computed only when first asked for. Plain C++.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace plenwick::ui {

// A text field whose every assignment is counted, so the exchange can tell
// in constant time whether a pane already shows it. Its value may also be
// deferred: computed only when someone asks for it.
class TrackedText {
 public:
  [[nodiscard]] const std::u16string& Value() const {
    if (m_source) {
      m_value = m_source();
      m_source = nullptr;
    }
    return m_value;
  }
  [[nodiscard]] uint64_t Revision() const { return m_revision; }
  void Set(std::u16string value) {
    m_value = std::move(value);
    m_source = nullptr;
    ++m_revision;
  }
  void SetDeferred(std::function<std::u16string()> source) {
    m_value = std::u16string();
    m_source = std::move(source);
    ++m_revision;
  }

 private:
  mutable std::u16string m_value;
  mutable std::function<std::u16string()> m_source;
  uint64_t m_revision = 1;
};

}  // namespace plenwick::ui

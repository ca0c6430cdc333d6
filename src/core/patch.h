#pragma once
// Keep / set / clear for copyWith parameters of fields that can be cleared.
//
//   struct JobChanges { std::optional<std::string> imei; Patch<std::string> pin; };
//   job.copyWith({.imei = "35...", .pin = clear});
//
// Plain std::optional parameters keep the field when absent; Patch adds "clear".
#include <optional>
#include <utility>
#include <variant>

namespace korvanto {

struct ClearTag {
  constexpr bool operator==(const ClearTag&) const = default;
};
inline constexpr ClearTag clear{};

template <class T>
class Patch {
 public:
  Patch() = default;  // keep
  Patch(ClearTag) : v_(ClearTag{}) {}
  Patch(T value) : v_(std::move(value)) {}
  template <class U>
  requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::decay_t<U>, T> &&
           !std::is_same_v<std::decay_t<U>, ClearTag> &&
           !std::is_same_v<std::decay_t<U>, Patch<T>> &&
           !std::is_same_v<std::decay_t<U>, std::optional<T>>) Patch(U&& value)
      : v_(T(std::forward<U>(value))) {}
  // An optional sets the value when present and clears when empty.
  Patch(const std::optional<T>& value) {
    if (value)
      v_ = *value;
    else
      v_ = ClearTag{};
  }

  bool keeps() const { return std::holds_alternative<std::monostate>(v_); }
  bool clears() const { return std::holds_alternative<ClearTag>(v_); }
  bool sets() const { return std::holds_alternative<T>(v_); }

  std::optional<T> apply(const std::optional<T>& old) const {
    if (keeps()) return old;
    if (clears()) return std::nullopt;
    return std::get<T>(v_);
  }

 private:
  std::variant<std::monostate, ClearTag, T> v_;
};

// Applies a plain optional parameter: absent keeps the old value.
template <class T>
T keepOr(const std::optional<T>& given, const T& old) {
  return given ? *given : old;
}

}  // namespace korvanto

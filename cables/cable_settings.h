#pragma once

#include <algorithm>
#include <memory>
#include <typeindex>
#include <vector>

// The settings each cable parses for itself, one object per type that the
// cable defines in its own files (PpdevSettings, GpioLines, ...), so that a
// new cable adds no field to CableOptions. A type never set reads, and
// compares, as its default.
class CableSettings {
 public:
  CableSettings() = default;
  CableSettings(const CableSettings& other) {
    for (const auto& held : other.held_) {
      held_.push_back(held->Copy());
    }
  }
  CableSettings(CableSettings&&) noexcept = default;
  // In place: the options that a command line fills keep writing where the
  // settings are, whatever is assigned to them.
  CableSettings& operator=(const CableSettings& other) {
    if (this == &other) {
      return *this;
    }
    for (const auto& held : held_) {
      held->Assign(other.Find(held->Type()));
    }
    for (const auto& held : other.held_) {
      if (Find(held->Type()) == nullptr) {
        held_.push_back(held->Copy());
      }
    }
    return *this;
  }
  CableSettings& operator=(CableSettings&& other) {  // NOLINT(performance-noexcept-move-constructor)
    return *this = other;
  }
  ~CableSettings() = default;

  // The settings of type T, made as the default where none are yet.
  template <typename T>
  T& Get() {
    if (Holder* held = Find(typeid(T))) {
      return static_cast<Typed<T>*>(held)->value;
    }
    held_.push_back(std::make_unique<Typed<T>>());
    return static_cast<Typed<T>&>(*held_.back()).value;
  }

  template <typename T>
  const T& Get() const {
    static const T kDefault{};
    const Holder* held = Find(typeid(T));
    return held != nullptr ? static_cast<const Typed<T>*>(held)->value : kDefault;
  }

  bool operator==(const CableSettings& other) const {
    return Covers(other) && other.Covers(*this);
  }

 private:
  struct Holder {
    Holder() = default;
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    Holder(Holder&&) = delete;
    Holder& operator=(Holder&&) = delete;
    virtual ~Holder() = default;
    [[nodiscard]] virtual std::type_index Type() const = 0;
    [[nodiscard]] virtual std::unique_ptr<Holder> Copy() const = 0;
    // Equal to `other`, or to the default where `other` is nullptr.
    [[nodiscard]] virtual bool Equals(const Holder* other) const = 0;
    // Takes the value of `other`, or the default where it is nullptr.
    virtual void Assign(const Holder* other) = 0;
  };

  template <typename T>
  struct Typed final : Holder {
    T value{};
    [[nodiscard]] std::type_index Type() const override { return typeid(T); }
    [[nodiscard]] std::unique_ptr<Holder> Copy() const override {
      auto copy = std::make_unique<Typed<T>>();
      copy->value = value;
      return copy;
    }
    [[nodiscard]] bool Equals(const Holder* other) const override {
      return other != nullptr ? value == static_cast<const Typed<T>*>(other)->value : value == T{};
    }
    void Assign(const Holder* other) override {
      value = other != nullptr ? static_cast<const Typed<T>*>(other)->value : T{};
    }
  };

  [[nodiscard]] Holder* Find(std::type_index type) const {
    const auto found = std::find_if(held_.begin(), held_.end(),
                                    [type](const std::unique_ptr<Holder>& held) { return held->Type() == type; });
    return found != held_.end() ? found->get() : nullptr;
  }

  // Every settings object held here equals the other's of its type.
  [[nodiscard]] bool Covers(const CableSettings& other) const {
    return std::all_of(held_.begin(), held_.end(), [&other](const std::unique_ptr<Holder>& held) {
      return held->Equals(other.Find(held->Type()));
    });
  }

  std::vector<std::unique_ptr<Holder>> held_;
};

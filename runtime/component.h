#pragma once
// The component base that database and service components build on: a name,
// an owner, the states "loading" (properties are being read from a stream)
// and "designing", and the hook Loaded() that runs once loading is done.
//
// A component created with MakeOwned() belongs to its owner, which destroys
// it (before itself); a component created any other way belongs to whoever
// holds it and must not outlive the owner it names.
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace runtime {

class TComponent {
 public:
  explicit TComponent(TComponent* owner = nullptr);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // True while properties are read from a stream; Loaded() clears it.
  bool IsLoading() const { return loading_; }
  void BeginLoading() { loading_ = true; }
  bool IsDesigning() const { return designing_; }
  void SetDesigning(bool designing) { designing_ = designing; }

  // Runs after all properties were read from a stream; descendants extend it
  // and call the base first, which ends the loading state.
  virtual void Loaded();

  // Hands `component` to this owner, which destroys it with itself.
  template <class T>
  T& Own(std::unique_ptr<T> component) {
    T& result = *component;
    owned_.push_back(std::move(component));
    return result;
  }

 private:
  TComponent* owner_;
  std::string name_;
  bool loading_ = false;
  bool designing_ = false;
  std::vector<std::unique_ptr<TComponent>> owned_;
};

// Creates a T whose owner is `owner` and which `owner` destroys.
template <class T, class... Args>
T& MakeOwned(TComponent& owner, Args&&... args) {
  return owner.Own(std::make_unique<T>(&owner, std::forward<Args>(args)...));
}

}  // namespace runtime

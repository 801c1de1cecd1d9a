// Program-wide services and hook tables that start-up installs and tests
// replace. A service not built yet is a class whose virtual bodies are
// neutral; `installed_t` holds the one object its accessor answers, never
// null: the neutral object until something is installed. Every holder and
// table registers how it goes back to its first state, so the test main can
// restore them all after each test and no test resets them by hand.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace ostrel {

// Adds a step to the program-wide restore list (run in the order added).
void on_restore(std::function<void()> step);
// Puts every registered service and table back to its first state.
void restore_installed();

// The service classes of the program whose holder still answers with the
// neutral object (nothing installed, or not even made yet), by their full
// names ("ostrel::data::per_turn_record_t"), sorted. Every service class
// held by an installed_t is known from the program's start, whether or not
// anything has asked for it yet.
std::vector<std::string> neutral_services();

namespace detail {
// Adds a service class to the program-wide list: `type_name` its mangled
// name, `neutral` whether its holder answers with the neutral object.
bool enlist_service(const char* type_name, bool (*neutral)());
}  // namespace detail

// The one installed object of a service class S (S itself is the neutral
// implementation: its virtual bodies do nothing and answer the neutral value).
// A class whose own bodies are the real service, and which only tests
// replace, says so with `static constexpr bool kOwnBodiesAreReal = true;`:
// its holder is never named neutral.
template <class S>
class installed_t {
 public:
  installed_t() {
    holder_ = this;
    (void)enlisted_;
  }
  ~installed_t() {
    if (holder_ == this) holder_ = nullptr;
  }
  installed_t(const installed_t&) = delete;
  installed_t& operator=(const installed_t&) = delete;

  S& get() {
    register_once();
    return current_ ? *current_ : neutral_;
  }
  // Installs the service; null puts the neutral object back.
  void install(std::shared_ptr<S> service) {
    register_once();
    current_ = std::move(service);
  }
  // The installed object, or null while the neutral one answers.
  const std::shared_ptr<S>& installed() const { return current_; }

 private:
  void register_once() {
    if (registered_) return;
    registered_ = true;
    on_restore([this] { current_.reset(); });
  }

  static bool answers_neutral() {
    if constexpr (requires { S::kOwnBodiesAreReal; })
      if (S::kOwnBodiesAreReal) return false;
    return !holder_ || !holder_->current_;
  }

  S neutral_;
  std::shared_ptr<S> current_;
  bool registered_ = false;
  // The class's holder, once made (a class has one holder).
  static inline installed_t* holder_ = nullptr;
  // Enlisted at the program's start, wherever the holder is declared: the
  // constructor's use makes every holder's class known before its first use.
  static inline const bool enlisted_ = detail::enlist_service(typeid(S).name(), &answers_neutral);
};

// A program-wide table of entries (a struct of std::function): made once by
// `make` and restored to a fresh `make()` by restore_installed().
template <class T>
T& restorable_table(T& table, T (*make)()) {
  static const bool registered = (on_restore([&table, make] { table = make(); }), true);
  (void)registered;
  return table;
}

// One entry of a table as start-up checks it: its name and whether it is filled.
struct table_entry_t {
  const char* name;
  bool filled;
};
// Logs one line per empty entry of the table ("<table>: no <entry>") and
// answers how many were empty. Start-up calls it for every table it fills.
int report_empty_entries(const char* table, std::initializer_list<table_entry_t> entries);

// Whether a table's entry still holds `body`, the plain function its `make`
// put there: a table whose entries start on neutral bodies reports an entry
// start-up left on its neutral body as empty.
template <class R, class... A>
bool holds_body(const std::function<R(A...)>& entry, R (*body)(A...)) {
  const auto* held = entry.template target<R (*)(A...)>();
  return held && *held == body;
}

}  // namespace ostrel

// Self-removing nodes: an owner's registry holds the one strong reference to
// each of its scene objects, and an object ends itself by leaving it.
#pragma once

#include <memory>
#include <vector>

#include "core/noncopyable.h"

namespace ostrel::suicider {

class registry_t;

class node_t : ostrel::noncopyable {
 public:
  node_t() = default;
  virtual ~node_t() = default;

  // Registers the object (whole is the shared pointer of the object that
  // contains this node) in registry; moves it there from another registry.
  template <class U>
  void attach(registry_t& registry, const std::shared_ptr<U>& whole) {
    if (!whole) return;
    attach_node(registry, std::shared_ptr<node_t>(whole, static_cast<node_t*>(whole.get())));
  }

  // Takes the node out of its registry and hands back the registry's reference.
  std::shared_ptr<node_t> detach();
  // Leaves the registry; false when the node was not registered.
  bool suicide();

  registry_t* owner() const { return owner_; }

 private:
  friend class registry_t;
  void attach_node(registry_t& registry, std::shared_ptr<node_t> self);

  registry_t* owner_ = nullptr;
  std::size_t slot_ = 0;  // this node's entry in owner_
};

// Told when its node is removed: by_owner is true when the owner is ending.
class has_on_suicide {
 public:
  virtual ~has_on_suicide() = default;
  virtual void on_suicide(bool by_owner) = 0;
};

class registry_t : ostrel::noncopyable {
 public:
  registry_t() = default;
  ~registry_t() { clear(); }

  // Removes every node, newest first, telling each one; handles that register
  // new nodes while this runs see them cleared by the same loop.
  void clear();
  bool empty() const { return live_ == 0; }
  std::size_t size() const { return live_; }

 private:
  friend class node_t;
  void append(std::shared_ptr<node_t> node);
  std::shared_ptr<node_t> take(node_t* node);
  void compact();

  // Entries in order of registration; a removed entry leaves a hole that the
  // next compaction closes, so a removal costs no search and no shifting.
  std::vector<std::shared_ptr<node_t>> entries_;
  std::size_t live_ = 0;
};

}  // namespace ostrel::suicider

/*
 * Keeps a sorted set of unit ids together with a byte form that is built on demand. A change to
 * the set drops the cached bytes, and the next encoded() call rebuilds them. Decoding goes the
 * other way: it fills the set from bytes, hands it to the caller and leaves the store empty.
 */
#include "interface/marker_store.h"

#include "base/log_print.h"
#include "olib/odlNode.h"
#include "olib/odlWriter.h"
#include "olib/odl_read.h"

namespace ostrel::Interface {

void marker_store_t::insert(std::uint32_t serial) {
  // A duplicate id changes nothing, so the cached bytes stay valid.
  if (serials_.insert(serial).second) encoded_.reset();
}

void marker_store_t::erase(std::uint32_t serial) {
  if (serials_.erase(serial) != 0) encoded_.reset();
}

void marker_store_t::clear() {
  serials_.clear();
  encoded_.reset();
}

const std::vector<std::uint8_t>& marker_store_t::encoded() {
  if (!encoded_) {
    odlWriter array = odlWriter::BeginRootArray();
    // An id from 2147483648 up is written as a negative number.
    for (std::uint32_t serial : serials_) array.PutInt(static_cast<std::int32_t>(serial));
    encoded_ = array.Finish();
  }
  return *encoded_;
}

std::set<std::uint32_t> marker_store_t::take_decoded(std::span<const std::uint8_t> bytes) {
  clear();
  if (!bytes.empty()) {
    const std::uint8_t* position = bytes.data();
    const odlNode root = odlParse(position, bytes.data() + bytes.size());
    const odlNode::Array* ids = root.GetArray();
    if (!ids) {
      print_log("marker_store_t::load: the \"marker\" block holds no array of ids");
    } else {
      for (const odlNode& id : *ids) {
        std::uint32_t serial = 0;
        if (odl_read_uint32_into(id, serial)) {
          serials_.insert(serial);
        } else {
          print_log("marker_store_t::load: skipped an entry of the \"marker\" block that is no id");
        }
      }
    }
  }
  std::set<std::uint32_t> taken;
  taken.swap(serials_);
  encoded_.reset();
  return taken;
}

}  // namespace ostrel::Interface

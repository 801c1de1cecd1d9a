#include "camp/viewers/passive_lines.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "base/checked_format.h"
#include "base/float_cast.h"
#include "data/btText.h"
#include "data/info_records.h"
#include "data/item.h"
#include "data/passives.h"
#include "host/text/text.h"

namespace ostrel::camp {

namespace {

using row_t = info::passiveinf_t;

// The fields a phrase reads: the row's three arguments are its target, mode
// and option; its two floats its value and rate.
std::int32_t target_of(const row_t& r) { return r.args[0]; }
std::int32_t mode_of(const row_t& r) { return r.args[1]; }
std::int32_t option_of(const row_t& r) { return r.args[2]; }
float value_of(const row_t& r) { return r.value; }
float rate_of(const row_t& r) { return r.factor; }

// The targeted phrases: (target id, phrase_text id), in the order they are listed.
constexpr std::pair<std::int32_t, std::int32_t> kTargetedPhrases[] = {
    {0x24000014, 331}, {0x24000001, 332}, {0x24000002, 333}, {0x24000003, 334},
    {0x24000004, 335}, {0x24000006, 336}, {0x24000005, 337}, {0x24000008, 338},
    {0x2400000b, 339}, {0x2400000d, 340}, {0x2400000f, 341},
};

const basic_string_t& phrase_text(std::int32_t group, std::int32_t id, std::int32_t variant = 0) {
  return data::text_t::instance().find_variant(group, id, variant);
}

// Text (0, id) as a format of one phrase_text argument; empty when the format asks
// for anything else.
basic_string_t phrase_formatted(std::int32_t id, const std::string& argument) {
  std::string out;
  format_checked(out, phrase_text(0, id).c_str(), {argument.c_str()});
  return basic_string_t(std::string_view(out));
}
basic_string_t phrase_formatted(std::int32_t id, const basic_string_t& argument) {
  return phrase_formatted(id, std::string(argument.view()));
}

// Rounded half away from zero; NaN gives 0.
std::int32_t phrase_rounded(double v) { return saturate_to_int32(std::round(v)); }

// Every bracketed tag ("[" anything up to "]", at least one character) in
// red, worked on the wide form so a bracket byte inside a double-byte
// character is no bracket.
basic_string_t in_red(const basic_string_t& phrase) {
  std::wstring wide = host::text::cp932_to_wide(phrase.view());
  std::wstring out;
  std::size_t i = 0;
  while (i < wide.size()) {
    const std::size_t close = wide[i] == L'[' ? wide.find(L']', i + 1) : std::wstring::npos;
    if (close != std::wstring::npos && close > i + 1) {
      out += L"[ff0000]";
      i = close + 1;
    } else {
      out += wide[i++];
    }
  }
  return basic_string_t(std::string_view(host::text::wide_to_cp932(out)));
}

class lines_t {
 public:
  explicit lines_t(const data::item_t& item) : map_(item.collect_passives(0, true)) {}

  void add(const basic_string_t& phrase) {
    if (phrase.empty()) return;
    for (auto& line : lines_) {
      if (line.first.view() == phrase.view()) {
        ++line.second;
        return;
      }
    }
    lines_.emplace_back(phrase, 1);
  }
  void add_text(std::int32_t id) { add(phrase_text(0, id)); }

  // Every record of the kind, once per unit of its count.
  void visit(info::passive kind, const std::function<void(const row_t&)>& visitor) const {
    data::any_passive_in(kind, map_, [&](const row_t& r) {
      visitor(r);
      return false;
    });
  }
  // Only the records with the target, and only for a kind whose records
  // name one.
  void visit_target(info::passive kind, std::int32_t target, const std::function<void(const row_t&)>& visitor) const {
    if (!data::passive_kind_has_id_argument(kind) || !data::has_passive_argument(kind, target, map_)) return;
    visit(kind, [&](const row_t& r) {
      if (target_of(r) == target) visitor(r);
    });
  }
  bool present(info::passive kind) const { return map_.count(kind) != 0; }
  const data::passive_map_t& map() const { return map_; }
  passive_lines_t take() { return std::move(lines_); }

 private:
  data::passive_map_t map_;
  passive_lines_t lines_;
};

// Kind 8: a rate and an amount of one sign each form a part ("20%5"); the
// part that grows goes into (0, 301), the one that shrinks into (0, 302).
void add_kind8(lines_t& lines, const row_t& r) {
  if (target_of(r) != 1) return;
  const std::int32_t d = phrase_rounded(static_cast<double>(rate_of(r)) * 100.0);
  const std::int32_t e = phrase_rounded(value_of(r));
  if (d == 0 && e == 0) return;
  const auto part = [](std::int64_t percent, std::int64_t amount) {
    char buffer[48];
    if (amount != 0)
      std::snprintf(buffer, sizeof buffer, "%lld%%%-lld", static_cast<long long>(percent),
                    static_cast<long long>(amount));
    else
      std::snprintf(buffer, sizeof buffer, "%lld%%", static_cast<long long>(percent));
    return std::string(buffer);
  };
  if (d >= 1) {
    lines.add(phrase_formatted(301, part(d, e)));
  } else if (d < 0) {
    lines.add(phrase_formatted(302, part(-static_cast<std::int64_t>(d), -static_cast<std::int64_t>(e))));
  } else if (e > 0) {
    lines.add(phrase_formatted(301, part(e, 0)));
  } else {
    lines.add(phrase_formatted(302, part(-static_cast<std::int64_t>(e), 0)));
  }
}

// Kinds 63 and 72: a name from the target (no target: phrase_text 279), in one
// phrase for a rate that grows and another for one that shrinks.
void add_named_rate(lines_t& lines, info::passive kind, std::int32_t up, std::int32_t down) {
  lines.visit(kind, [&](const row_t& r) {
    if (rate_of(r) == 0.0f) return;
    const basic_string_t& name =
        static_cast<std::uint32_t>(target_of(r)) == 0x80000000u ? phrase_text(0, 279) : phrase_text(1, target_of(r));
    if (name.empty()) return;
    lines.add(phrase_formatted(rate_of(r) > 0.0f ? up : down, name));
  });
}

}  // namespace

passive_lines_t passive_lines(const data::item_t& item) {
  lines_t lines(item);

  lines.visit(21, [&](const row_t&) { lines.add_text(290); });

  for (const auto& [target, id] : kTargetedPhrases)
    lines.visit_target(2, target, [&, id = id](const row_t&) { lines.add(phrase_text(0, id, 7)); });
  for (const auto& [target, id] : kTargetedPhrases)
    lines.visit_target(62, target, [&, id = id](const row_t&) { lines.add(in_red(phrase_text(0, id, 7))); });
  for (const auto& [target, id] : kTargetedPhrases)
    lines.visit_target(3, target, [&, id = id](const row_t&) { lines.add(phrase_text(0, id, 12)); });

  if (lines.present(19)) lines.add_text(287);

  if (lines.present(57)) {
    // Summed per target, each record once per unit of its count.
    std::map<std::int32_t, std::pair<double, double>> sums;
    lines.visit(57, [&](const row_t& r) {
      sums[target_of(r)].first += value_of(r);
      sums[target_of(r)].second += rate_of(r);
    });
    for (const auto& [target, sum] : sums) {
      if (!(sum.first > 0.0 || sum.second > 0.0)) continue;
      const basic_string_t& name = phrase_text(1, target);
      if (!name.empty()) lines.add(phrase_formatted(288, name));
    }
  }

  if (lines.present(64)) lines.add_text(319);
  if (lines.present(20)) lines.add_text(289);
  if (lines.present(82)) lines.add_text(320);

  lines.visit(8, [&](const row_t& r) { add_kind8(lines, r); });

  lines.visit(97, [&](const row_t& r) {
    const float v = value_of(r);
    const float rate = rate_of(r);
    if (v == 0.0f && rate == 0.0f) return;
    const basic_string_t& name = target_of(r) == 1 ? phrase_text(1, 0x21000062) : phrase_text(0, 283);
    if (v > 0.0f || rate > 0.0f) lines.add(phrase_formatted(301, name));
    if (v < 0.0f || rate < 0.0f) lines.add(phrase_formatted(302, name));
  });

  lines.visit(9, [&](const row_t& r) {
    if (rate_of(r) > 0.0f) lines.add_text(303);
    if (rate_of(r) < 0.0f) lines.add_text(304);
  });

  add_named_rate(lines, 63, 305, 306);
  add_named_rate(lines, 72, 307, 308);

  lines.visit(115, [&](const row_t& r) {
    const float v = value_of(r);
    const float rate = rate_of(r);
    if (v == 0.0f && rate == 0.0f) return;
    const basic_string_t name = option_of(r) == 1 ? phrase_text(1, 0x21000062) : basic_string_t();
    if (v > 0.0f || rate > 0.0f) lines.add(phrase_formatted(313, name));
    if (v < 0.0f || rate < 0.0f) lines.add(phrase_formatted(314, name));
  });

  lines.visit(10, [&](const row_t& r) {
    if (mode_of(r) > 0) lines.add_text(299);
    if (mode_of(r) < 0) lines.add_text(300);
  });
  lines.visit(15, [&](const row_t& r) {
    if (value_of(r) > 0.0f) lines.add_text(298);
  });
  lines.visit(105, [&](const row_t& r) {
    if (value_of(r) > 0.0f) lines.add(phrase_formatted(311, phrase_text(0, 280)));
    if (value_of(r) < 0.0f) lines.add(phrase_formatted(312, phrase_text(0, 280)));
    if (rate_of(r) > 0.0f) lines.add(phrase_formatted(311, phrase_text(0, 281)));
    if (rate_of(r) < 0.0f) lines.add(phrase_formatted(312, phrase_text(0, 281)));
  });
  lines.visit(13, [&](const row_t& r) {
    if (value_of(r) < 0.0f) lines.add_text(309);
    if (value_of(r) > 0.0f) lines.add_text(310);
  });
  lines.visit(79, [&](const row_t& r) {
    const float v = value_of(r);
    const float rate = rate_of(r);
    if (v >= 0.0f && rate <= 0.0f && !(v == 0.0f && rate == 0.0f)) lines.add_text(318);
  });

  constexpr std::pair<info::passive, std::int32_t> kPresence[] = {{12, 297}, {16, 295}, {65, 294}, {14, 296},
                                                                   {107, 293}};
  for (const auto& [kind, id] : kPresence)
    if (lines.present(kind)) lines.add_text(id);

  if (item.master && (item.master->flags68 & 0x04)) lines.add_text(286);
  if ((item.flags & 0x21u) == 0x21u) lines.add_text(292);
  return lines.take();
}

}  // namespace ostrel::camp

/*
 * Turns the argument list into start-up options, or into a text to print with a verdict of help or
 * refusal. The arguments are read once from left to right, and the first bad one ends the reading.
 * Rules that join two options are checked after the loop, so the order in which the options were
 * given does not matter to them.
 */
#include "app/command_line.h"

#include <cerrno>
#include <cstdlib>

#include "effect/numbers/effect_number_list.h"

namespace {

// One line per option; --help prints them and a refusal names the way to see them.
constexpr const char kHelp[] =
    "usage: solmarch [options]\n"
    "  --headless         run without a window, sound or input devices\n"
    "  --frames N         quit after N frames (a whole number, 0 or more)\n"
    "  --screenshot FILE  save the last frame as FILE when the run ends (needs at least one frame)\n"
    "  --input FILE       replay the key and pad-button events of FILE at their frames (headless only;\n"
    "                     the clock then steps 1/30 s a frame)\n"
    "  --seed N           draw every random number from the seed N (a whole number), so runs repeat\n"
    "  --effect-gallery LIST  play the effect numbers of LIST (such as 1-715 or 12,30-40) in pages of\n"
    "                     eight instead of the start script: arrows page, Enter replays, Esc quits\n"
    "  --help             print these options and exit\n"
    "environment:\n"
    "  SOLMARCH_HEADLESS=1  as --headless\n"
    "  SOLMARCH_DATA_DIR    the folder of the game's archives, instead of the program's own\n";

// The result carries default options, not those read so far, so a caller must look at the verdict
// first.
command_line_t refuse(std::string reason) {
  command_line_t result;
  result.verdict = command_line_verdict_t::refuse;
  result.text = "solmarch: " + std::move(reason) + " (solmarch --help lists the options)";
  return result;
}

// Digits only: strtol alone takes "" as 0 and lets a sign or leading blanks through.
// Frame counts and seeds read alike.
bool read_frame_count(const std::string& text, long& frames) {
  // Refuses "", "-1", "+5" and " 7" before strtol sees them.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  // strtol reports overflow only through errno and does not clear an old value, so errno is zeroed
  // first.
  errno = 0;
  frames = std::strtol(text.c_str(), nullptr, 10);
  return errno == 0;
}

}  // namespace

command_line_t ParseCommandLine(const std::vector<std::string>& args, bool headless) {
  command_line_t result;
  startup_options_t& o = result.options;
  o.headless = headless;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Tells only that another argument follows. "--frames --headless" therefore takes "--headless"
    // as the number and refuses it for not being digits.
    const bool has_value = i + 1 < args.size();
    if (a == "--help" || a == "-h") {
      // Help wins over whatever follows it, but a bad argument before it has already been refused.
      result.verdict = command_line_verdict_t::help;
      result.text = kHelp;
      return result;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--frames") {
      if (!has_value) return refuse("--frames needs a number of frames");
      // The increment steps over the value, so the loop does not read it as an option; the refusal
      // below then quotes the same args[i].
      if (!read_frame_count(args[++i], o.frames))
        return refuse("--frames takes a whole number, 0 or more, not \"" + args[i] + "\"");
    } else if (a == "--screenshot") {
      if (!has_value || args[i + 1].empty()) return refuse("--screenshot needs a file name");
      o.screenshot = args[++i];
    } else if (a == "--input") {
      if (!has_value || args[i + 1].empty()) return refuse("--input needs a file name");
      o.input = args[++i];
    } else if (a == "--seed") {
      if (!has_value) return refuse("--seed needs a number");
      if (!read_frame_count(args[++i], o.seed) || o.seed > 0xFFFFFFFFL)
        return refuse("--seed takes a whole number from 0 to 4294967295, not \"" + args[i] + "\"");
    } else if (a == "--effect-gallery") {
      if (!has_value) return refuse("--effect-gallery needs a list of effect numbers");
      // A repeated option replaces the earlier list instead of adding to it.
      o.effect_gallery.clear();
      if (!ParseEffectNumbers(args[++i], o.effect_gallery))
        return refuse("--effect-gallery takes effect numbers 1 to 715 such as \"1-715\" or \"12,30-40\", not \"" +
                      args[i] + "\"");
    } else {
      return refuse("unknown option \"" + a + "\"");
    }
  }
  // No frame is drawn, so the picture would be the cleared screen.
  if (o.frames == 0 && !o.screenshot.empty())
    return refuse("--screenshot needs at least one frame, not --frames 0");
  // Events are replayed into the headless devices; a window reads the real ones.
  if (!o.input.empty() && !o.headless) return refuse("--input needs a headless run (--headless)");
  return result;
}

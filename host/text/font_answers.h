// Font look-ups answered from an earlier run. The first question put to
// fontconfig makes it load its whole configuration (dozens of files on a
// desktop system), which costs about a twentieth of the game's start-up, and
// the start-up asks the same few questions every time. So their answers are
// kept in a file together with what fontconfig read to give them: its
// version, the environment it reads, and every configuration file and font
// folder with its modification time. While all of these are as they were,
// the kept answers stand and fontconfig is not started; when any has
// changed (a font installed or removed, a configuration edited, another
// language), the whole file is set aside and built again from fresh answers.
#pragma once

#include <optional>
#include <string>

namespace host::text {

// A request for a face, as fontconfig is asked it.
struct face_request_t {
  std::string family;  // UTF-8
  bool japanese = false;
  int weight = 400;    // OpenType weight
  bool italic = false;
};

// The installed face fontconfig chose for a request.
struct face_match_t {
  std::string file;
  int index = 0;
  int weight = 0;  // fontconfig's weight and slant of the face
  int slant = 0;
};

// Where the answers are kept between runs (a disk path); empty keeps none,
// as before the first call. Each call forgets what the last file held and
// reads the new one at the first question, as a new run would.
void keep_font_answers_in(std::string file);
// Writes the answers learnt since the file was read, crash-safely; nothing
// when there are none. False when the file could not be written (logged).
bool store_font_answers();

namespace font_answers {

// The kept answer to a question, when the file holds one that still stands.
std::optional<bool> installed(const std::string& family);
std::optional<face_match_t> match(const face_request_t& request);
// Records an answer fontconfig has just given (so it is running), for the
// next store_font_answers. A name or file with a tab or a line break in it
// is not kept.
void remember_installed(const std::string& family, bool installed);
void remember_match(const face_request_t& request, const face_match_t& match);

}  // namespace font_answers
}  // namespace host::text

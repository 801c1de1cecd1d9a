// The message settings of key "main" that the scenario engine reads (text
// speed, auto and skip behaviour, voices, scenario effects, the windows'
// colour). The shell reads and stores them; its settings record derives this
// one and binds itself here at start-up, so both read the same values.
#pragma once

#include <cstdint>

namespace Script {

struct MessageSettings {
  std::int32_t MsgSkipUnseen = 0;
  std::int32_t MsgSkipLowCancel = 0;  // system flag 15
  std::int32_t TextSpeed = 8;
  std::int32_t MsgAutoInterval = 1000;  // milliseconds
  std::int32_t MsgAutoUnit = 60;
  std::int32_t MsgAutoNoVoiceToSkip = 0;
  std::int32_t MsgUseRuby = 1;
  std::int32_t MsgAlreadyColor = 0;
  std::int32_t MsgBtnAutoHide = 0;
  std::int32_t VoiceSkip = 0;
  std::int32_t VoicePower = 0;
  std::int32_t AdvEffectEnable = 1;  // system flag 9
  std::uint32_t WndColor = 0x99FFFFFF;  // the message windows' colour; its alpha is their opacity
};

// The bound record (a record of defaults until something is bound).
MessageSettings& MessageValues();
// Binds the record the scenario reads; null binds the defaults again.
void UseMessageValues(MessageSettings* values);

// The display setting "MovieSkip" (system flag 10), kept with the display
// settings and bound the same way.
std::int32_t& MovieSkipValue();
void UseMovieSkip(std::int32_t* value);

}  // namespace Script

// Short texts for the player drawn over the picture: the confirmation or the
// error of the last action for two seconds, and the key help while it is
// switched on. Both are drawn into the finished frame, after it has been
// captured for states and screenshots.
//
//   MessageDuration       how long a message stays (milliseconds)
//   ShowMessage           replaces the message; its two seconds (or as given) start now
//   CurrentMessage        the message shown now, "" when none
//   MessageLines          a text cut into lines the picture's width holds
//   KeyCommandName        a key of the Game menu as its item shows it ("Shift+F6")
//   KeyHelpLines          the help's lines: every key and what it does
//   SetKeyHelpShown, KeyHelpShown   the help's switch (F1)
//   DrawScreenMessages    the pause line, the help and the message into the frame buffer
//   ResetScreenMessages   no message and the help off, as at program start
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_commands.h"
#include "player/settings.h"

namespace player {

inline constexpr uint32_t MessageDuration = 2000;
inline constexpr int MessageColumns = 78;  // glyphs a line of the picture holds, with a margin

void ShowMessage(std::string_view text, uint32_t duration = MessageDuration);
const std::string& CurrentMessage();
std::vector<std::string> MessageLines(std::string_view text, int columns);

std::string KeyCommandName(const platform::KeyCommand& key);
std::vector<std::string> KeyHelpLines(const Settings& settings);
// The help's lines are made when it is switched on, with the keys mapped then.
void SetKeyHelpShown(bool shown, const Settings& settings);
bool KeyHelpShown();

void DrawScreenMessages(bool paused);

// For a process that starts the player more than once (the tests).
void ResetScreenMessages();

}  // namespace player

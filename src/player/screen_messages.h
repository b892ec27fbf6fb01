// Short texts for the player shown over the picture: the confirmation or the
// error of the last action for two seconds, the key help while it is switched
// on, the pause line. The interface layer draws them over the picture at the
// window's scale (preference_windows.h); the frame itself, its states and
// screenshots never hold them.
//
//   MessageDuration       how long a message stays (milliseconds)
//   ShowMessage           replaces the message; its two seconds (or as given) start now
//   CurrentMessage        the message shown now, "" when none
//   MessageLines          a text cut into lines the picture's width holds
//   KeyCommandName        a key of the Game menu as its item shows it ("Shift+F6")
//   KeyHelpLines          the help's lines: every key and what it does
//   SetKeyHelpShown, KeyHelpShown   the help's switch (F1)
//   ScreenTexts, ScreenTextsNow   the pause line, the help and the message shown now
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
inline constexpr int MessageColumns = 32;  // characters a line over the picture holds, with a margin

void ShowMessage(std::string_view text, uint32_t duration = MessageDuration);
const std::string& CurrentMessage();
std::vector<std::string> MessageLines(std::string_view text, int columns);

std::string KeyCommandName(const platform::KeyCommand& key);
std::vector<std::string> KeyHelpLines(const Settings& settings);
// The help's lines are made when it is switched on, with the keys mapped then.
void SetKeyHelpShown(bool shown, const Settings& settings);
bool KeyHelpShown();

// Null for what is not shown; the lines stay valid until the next change.
struct ScreenTexts {
    const std::vector<std::string>* pause;    // at the top
    const std::vector<std::string>* help;     // below it
    const std::vector<std::string>* message;  // at the bottom
};
ScreenTexts ScreenTextsNow(bool paused);

// For a process that starts the player more than once (the tests).
void ResetScreenMessages();

}  // namespace player

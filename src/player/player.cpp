/*
 * Keeps the one pointer that pl() reads: the constructor sets it, the destructor clears it, and a
 * second Player stops the program.
 */
#include "player/player.h"

#include <cstdio>
#include <cstdlib>

namespace player {

void player_detail::NoPlayer() {
    std::fprintf(stderr, "the player was used with no Player alive\n");
    std::abort();
}

Player::Player() {
    if (player_detail::live) {
        std::fprintf(stderr, "a second Player while one is alive\n");
        std::abort();
    }
    player_detail::live = this;
}

Player::~Player() { player_detail::live = nullptr; }

}  // namespace player

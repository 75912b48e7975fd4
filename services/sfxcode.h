// The patches of the effects bank "AUDIO/SFXS/GAME" by what they sound: the
// match engine, the link and the front end all play from the one bank.
#pragma once
#include <cstdint>

namespace kova {

enum SFX : int32_t {
    SFX_BALLHARD = 1, // the crowd throws the ball back: by its speed
    SFX_BALLMEDIUM = 2,
    SFX_BALLSOFT = 3,
    SFX_CATCH = 4, // a goalkeeper's catch
    SFX_KNOCKON = 5,
    SFX_STEP = 6, // an animation's sound cue: 6-9, one drawn
    SFX_BOOMOTHER = 10, // the longest kicks: this or SFX_BOOM, one drawn
    SFX_INJURY = 14, // an injured player gets up
    SFX_CROWD = 15, // crowd effects 15-19, one drawn
    SFX_HEADER = 20, // 20-21, one drawn
    SFX_BOOM = 22, // the longest kicks; a goalkeeper's low block
    SFX_KICKLONG = 23,
    SFX_KICKMEDIUM = 24,
    SFX_NET = 25,
    SFX_PASSLONG = 26,
    SFX_PASSMEDIUM = 27,
    SFX_PASSSHORT = 28,
    SFX_FRAME = 29, // post or bar
    SFX_PUNCH = 30, // a goalkeeper's punch
    SFX_CHARGE = 31, // 31-32, one drawn
    SFX_THROW = 33, // throw-ins and a goalkeeper's throw or kick
    SFX_TOUCH = 34, // a receiver's first touch
    SFX_WHISTLE = 35,
    SFX_LONGWHISTLE = 36,
    SFX_TURN = 37, // indoors, a kick with a turn: 37-40, one drawn
    SFX_WALL = 41, // indoors, the ball off the boards
    SFX_PAIN = 41, // 41-44, one drawn
    SFX_FOCUS = 42, // a menu row or button takes the focus
    SFX_PRESS = 43, // a menu choice is taken
    SFX_REFUSED = 44, // a disabled button, a failed link
    SFX_MOVED = 45, // a controller moves to another side
};

} // namespace kova

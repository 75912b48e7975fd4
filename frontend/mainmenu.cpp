#include "frontend/mainmenu.h"

#include "frontend/shell.h"

namespace kova {

int32_t MAINMENU_notice = 0;

const MAINMENUBUTTON MAINMENU_buttons[12] = {
    {413, 6, 11, 12, 0},  {554, 7, 13, 14, 0},  {1086, 8, 15, 16, 0}, {772, 9, 17, 18, 0},
    {629, 4, 19, 20, 0},  {651, 3, 21, 22, 0},  {791, 10, 1, 2, 1},   {1090, 13, 3, 4, 1},
    {717, 1, 5, 6, 1},    {579, 11, 7, 8, 1},   {253, 14, 9, 10, 1},  {810, 5, 23, 24, 1},
};

int32_t MAINMENU_run() { return SHELL_ATTRACT; }

} // namespace kova

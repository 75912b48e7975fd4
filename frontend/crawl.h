// The screen crawler (test switch KOVA_CRAWL=DIR): it walks the front end
// as a graph, as a player would. Each time a screen's button loop runs it
// looks at the screen's buttons; once the screen has settled it names it by
// its buttons, checks them (a blank label, a button drawn nowhere), keeps a
// picture of it (DIR/NAME.png) the first time, then clicks the next button
// it has not tried there with the mouse, or presses Esc, through the same
// mouse and keyboard a player uses. Where every button of a screen has been
// tried it takes the shortest way it knows to a screen that still has one.
// What it learns goes into DIR/journal as it goes, a line each:
//   S NAME LABELS...     a screen reached (its buttons' labels)
//   E NAME ACTION TO     a button (cN: the Nth, esc: Esc) and where it led:
//                        a screen, OUT (the menus left: a match, a movie, a
//                        text to type) or EXIT (the program ended)
//   O NAME KIND: TEXT    an offending text the checker found on it
//   N                    a run found no way from its first screen to what
//                        is left (three in a row end the crawl)
//   D                    nothing left to try
// A program started again on the same directory reads the journal and goes
// on where the last one stopped (a crawl script restarts it after OUT or
// EXIT until D).
// With KOVA_CRAWL_MENU=N the crawler keeps its hands off (an input script
// plays) until the match's menu N opens, crawls that menu alone and ends the
// program as it goes; KOVA_TIMERSPEED then speeds the clock only while the
// match plays, for the script's waits to keep the wall clock elsewhere.
// With KOVA_CRAWL_WATCH=1 it only watches while an input script plays (the
// way to a dialog that no button opens): each screen that settles is
// recorded and checked as the crawl's are, and the program ends once the
// script has played and the screen after it has settled.
#pragma once

namespace kova {

// Starts the crawler when KOVA_CRAWL names a directory; nothing otherwise.
void CRAWL_setup();

} // namespace kova

// The installer's screen crawler (test switch KOVA_CRAWL=DIR, the language
// row KOVA_CRAWL_LANGUAGE=0-5): it walks the installer's screens as a
// graph, as a player would, through the same mouse and keyboard. Each pass
// of a screen loop it looks at the screen: its name (INSTSCREEN_screen), its
// enabled buttons, its list and scroll bar; once the screen has settled it
// checks the buttons (a blank label, a button drawn nowhere), keeps a picture
// of it (DIR/NAME.png) the first time, then takes the next action it has not
// tried there: a button clicked, a row of the list clicked or double
// clicked, a key, a destination typed (a drive that does not exist, a name
// too long, an extension too many); where every action of a screen has been
// tried, the shortest way it knows to a screen that still has one. The copy
// is looked at once a third of it is done, and left to run or stopped by
// Esc. A run chooses only its own language's row. The journal (DIR/journal)
// takes the lines of the game's crawler (lib/sys/crawlgraph.h) and one more:
//   A STATE ACTION,ACTION,...   the actions of a state
// A program started again on the same directory goes on where the last one
// stopped (scripts/crawlinstall.sh restarts it until the journal says D).
// With KOVA_CRAWL_ROUTE="ACTION ACTION ..." it only watches a way: it takes
// those actions in order (its own names: d0 the first row double clicked,
// b12 the button of value 12, ky the key y, w the copy left to run), each
// once its screen has settled, looks at every screen as ever, and ends the
// program (status 0) on the last one, without D.
#pragma once

namespace kova {

// Starts the crawler when KOVA_CRAWL names a directory; nothing otherwise.
void INSTCRAWL_setup();

} // namespace kova
